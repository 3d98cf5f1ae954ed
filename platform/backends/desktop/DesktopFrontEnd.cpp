#include "platform/backends/desktop/DesktopFrontEnd.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <future>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

#include "platform/backends/desktop/DesktopApp.h"
#include "platform/backends/desktop/EspeakSpeech.h"
#include "platform/backends/desktop/Opener.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/backends/sdl/SdlInput.h"
#include "platform/backends/sdl/SdlNotices.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/backends/sdl/SdlShare.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Resources.h"

namespace zy {
namespace {
constexpr float kFixedFrame = 1.0f / 60.0f;
// The longest sleep between two frames while nothing shows a change; well under the clock's
// longest frame, so no game time is lost.
constexpr double kIdleFrame = 0.1;
// Long enough to read a short line while a scene is still coming up.
constexpr float kNoticeSeconds = 6;

Uint32 subsystems(bool headless) { return SDL_INIT_VIDEO | (headless ? 0 : SDL_INIT_GAMECONTROLLER); }
}  // namespace

DesktopFrontEnd::DesktopFrontEnd(Runtime& runtime, DesktopOptions options)
    : rt_(&runtime), options_(std::move(options)), self_(std::make_shared<DesktopFrontEnd*>(this)) {}

DesktopFrontEnd::~DesktopFrontEnd() {
    shutdown();
    *self_ = nullptr;
}

namespace {

// The name of the renderer's OpenGL when it is one of Mesa's rasterisers on the CPU; empty for a
// GPU, or when the renderer is not OpenGL.
std::string softwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string_view(info.name).substr(0, 6) != "opengl") return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return {};
    std::string gl(reinterpret_cast<const char*>(name));
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (gl.find(cpu) != std::string::npos) return gl;
    return {};
}

}  // namespace

// Without a GPU any OpenGL draws on the CPU, and opening it just to find that out was more than
// half the time to the first frame: Mesa loads LLVM (tens of MiB) and starts its threads.
bool graphicsDeviceMayExist(const std::filesystem::path& dev) {
#ifdef __linux__
    std::error_code ec;
    for (const char* node : {"nvidiactl", "dxg"})
        if (std::filesystem::exists(dev / node, ec)) return true;
    std::filesystem::directory_iterator dri(dev / "dri", ec);
    return !ec && dri != std::filesystem::directory_iterator();
#else
    (void)dev;
    return true;
#endif
}

bool DesktopFrontEnd::init() {
    if (renderer_) return true;
    // Touches are handled as touches; SDL's mouse imitation of them would click twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const bool headless = options_.headless;
    // Fonts are found and opened while the window opens.
    std::future<SdlRenderer::TextFaces> faces = std::async(std::launch::async, &SdlRenderer::findTextFaces);
    // So is the speech engine, which the start scene asks for at once.
    if (!options_.rendererOnly) {
        audio_ = std::make_shared<MixerAudioOut>(MixerAudioOut::Open::Later);
        speech_ = std::make_shared<EspeakSpeech>(audio_, rt_->use<Resources>().root() / "speech" / "lexicon.txt",
                                                 rt_->use<Resources>().root() / "speech" / "dictionary.txt");
        speech_->warmUp();
    }
    if (headless) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        // Otherwise SDL backs the offscreen window with an OpenGL texture: Mesa, for nothing.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    bool started = SDL_InitSubSystem(subsystems(headless)) == 0;
    if (!started && headless) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        started = SDL_InitSubSystem(subsystems(headless)) == 0;
    }
    if (headless) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!started) {
        Log::error(std::string("no video: ") + SDL_GetError());
        speech_.reset();
        audio_.reset();
        return false;
    }
    videoStarted_ = true;

    Uint32 flags = headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow("字遊", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, options_.width),
                               std::max(1, options_.height), flags);
    if (window_ && !headless && !graphicsDeviceMayExist()) {
        Log::info("no graphics device here (/dev/dri): drawing with SDL's software renderer");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else if (window_ && !headless) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!sdlRenderer_) {
            Log::warning(std::string("no accelerated drawing (") + SDL_GetError() + "); drawing in software");
        } else if (std::string gl = softwareOpenGl(sdlRenderer_); !gl.empty()) {
            // Such an OpenGL draws on the CPU too, and compiles every new drawing state with LLVM
            // first: SDL's own software renderer shows the first frame sooner, draws no slower,
            // and leaves Mesa's code and a canvas texture out of memory.
            Log::info("OpenGL here is " + gl + ", on the CPU: drawing with SDL's software renderer");
            SDL_DestroyRenderer(sdlRenderer_);
            sdlRenderer_ = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }
    if (window_ && !sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!window_ || !sdlRenderer_) {
        Log::error(std::string(window_ ? "no renderer: " : "no window: ") + SDL_GetError());
        shutdown();
        return false;
    }
    if (headless) SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    else SDL_SetWindowMinimumSize(window_, 180, 320);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        Log::info(std::string("drawing with ") + info.name + (headless ? " (offscreen)" : "") + (vsync_ ? ", vsync" : ""));
    }
    SDL_DisplayMode mode{};
    pacer_.setPeriod(FramePacer::periodFor(SDL_GetWindowDisplayMode(window_, &mode) == 0 ? mode.refresh_rate : 0));
    pacer_.setVsync(vsync_);

    // The sound library loads on another thread, and only now: the dynamic loader serves one
    // thread at a time, and the window's libraries (the GL driver's, above all) come first.
    if (audio_) MixerAudioOut::preload();
    // Before the fonts are needed: while they are still being found, the ads look up their scenes.
    if (!options_.rendererOnly) installServices();
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, faces.get());
    renderer_->setReadingFiles(rt_->use<Resources>().root() / "speech" / "lexicon.txt", rt_->use<Resources>().root() / "speech" / "dictionary.txt");
    input_ = std::make_unique<SdlInput>(*rt_);
    input_->toggleFullScreen = [this] { toggleFullScreen(); };
    if (!options_.rendererOnly) {
        renderer_->setAds(houseAds_);
        input_->setAds(houseAds_);
    }
    drawEachFrame_ = !(headless && options_.rendererOnly);

    auto self = self_;
    rt_->addHook(Runtime::Phase::Draw, [self] {
        DesktopFrontEnd* f = *self;
        if (f && f->drawEachFrame_ && f->renderer_) f->renderer_->drawScene(f->rt_->world());
    });
    rt_->addHook(Runtime::Phase::AfterFrame, [self] {
        if (DesktopFrontEnd* f = *self) f->afterFrame();
    });

    updateInputMapping();
    // Last, to give its library the most time to load: the start scene plays its music at once.
    if (audio_) audio_->open();
    return true;
}

void DesktopFrontEnd::installServices() {
    std::filesystem::path root = rt_->use<Resources>().root();
    rt_->setService<AudioOut>(audio_);
    rt_->setService<Speech>(speech_);
    share_ = std::make_shared<SdlShare>();
    share_->open = [](const std::string& file) { return programOnPath(kDesktopOpener) && spawnDetached(kDesktopOpener, file); };
    auto self = self_;
    share_->notify = [self](const std::string& text) {
        if (DesktopFrontEnd* f = *self; f && f->renderer_) f->renderer_->showNotice(text);
    };
    rt_->setService<Share>(share_);
    auto notices = std::make_shared<SdlNotices>();
    notices->toast = [self](const std::string& text) {
        if (DesktopFrontEnd* f = *self; f && f->renderer_) f->renderer_->showToast(text, kNoticeSeconds);
    };
    rt_->setService<Notices>(notices);
    rt_->setService<App>(std::make_shared<DesktopApp>(*rt_));

    if (!options_.noAds) {
        if (auto settings = HouseAdsSettings::load(root / "ads" / "ads.yaml")) {
            auto house = std::make_shared<HouseAds>(std::move(*settings));
            connectHouseAds(*house, *rt_, [self = self_](const std::string& text, float seconds) {
                if (DesktopFrontEnd* f = *self; f && f->renderer_) f->renderer_->showToast(text, seconds);
            });
            houseAds_ = house.get();
            ads_ = house;
        } else {
            Log::warning("ads are off: content/ads/ads.yaml could not be read");
        }
    }
    if (!ads_) ads_ = std::make_shared<NullAds>();
    rt_->setService<Ads>(ads_);
}

void DesktopFrontEnd::updateInputMapping() {
    if (renderer_ && input_) input_->mapWindow(window_, sdlRenderer_, rt_->world().referenceSize());
}

void DesktopFrontEnd::handleEvent(const SDL_Event& e) {
    if (!input_) return;
    if (e.type == SDL_QUIT) {
        rt_->requestQuit();
        return;
    }
    input_->handle(e);
}

void DesktopFrontEnd::pumpEvents() {
    updateInputMapping();
    inputThisFrame_ = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateInputMapping();
            // The window system may have lost what was shown.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) exposed_ = true;
        }
        inputThisFrame_ = true;
        handleEvent(e);
    }
}

void DesktopFrontEnd::afterFrame() {
    if (share_ && renderer_) {
        for (const auto& file : share_->takePendingCaptures()) {
            if (!drawEachFrame_) renderer_->drawScene(rt_->world());
            share_->captureDone(file, renderer_->writePng(file));
        }
    }
    // After the captures: a notice is not part of the picture it announces.
    if (renderer_ && drawEachFrame_) {
        renderer_->drawNotice();
        renderer_->drawToast();
    }
    if (speech_) speech_->update();
    if (houseAds_) houseAds_->update();
}

bool DesktopFrontEnd::step() {
    if (!renderer_) return false;
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    if (first_) lastCounter_ = SDL_GetPerformanceCounter();
    pumpEvents();
    if (rt_->quitRequested()) return false;
    Uint64 now = SDL_GetPerformanceCounter();
    frameStart_ = now;
    float real = static_cast<float>(static_cast<double>(now - lastCounter_) / ticksPerSecond);
    lastCounter_ = now;
    rt_->frame(options_.fixedFrameTime ? kFixedFrame : real);
    if (first_ && !options_.screenshotFile.empty()) renderer_->writePng(options_.screenshotFile);
    // A notice over the frame is drawn afresh each frame; the frame after it goes must show that.
    bool overlay = renderer_->overlayShowing();
    bool changed = first_ || exposed_ || renderer_->changed() || overlay || overlayLast_;
    overlayLast_ = overlay;
    exposed_ = false;
    presented_ = changed;
    presentSeconds_ = 0;
    if (changed) {
        Uint64 before = SDL_GetPerformanceCounter();
        SDL_RenderPresent(sdlRenderer_);
        presentSeconds_ = static_cast<double>(SDL_GetPerformanceCounter() - before) / ticksPerSecond;
    }
    if (first_ && options_.exitAfterFirstFrame) {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        std::fprintf(stderr, "first-frame %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
        rt_->requestQuit();
    }
    first_ = false;
    idle_ = !changed && !inputThisFrame_ && !(speech_ && speech_->busy());
    return !rt_->quitRequested();
}

double DesktopFrontEnd::idleSeconds() const {
    if (!idle_) return 0;
    double due = rt_->scheduler().secondsUntilDue();
    float scale = rt_->clock().timeScale();
    // Scaled waits stand still while the game is paused.
    due = scale > 0 ? due / scale : std::numeric_limits<double>::infinity();
    // Frame updates may count time without showing it for a while (a countdown between two
    // whole seconds): frames go on, only less often.
    return std::min(due, kIdleFrame);
}

int DesktopFrontEnd::runLoop() {
    if (!renderer_) return 1;
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    auto seconds = [&](Uint64 counter) { return static_cast<double>(counter) / ticksPerSecond; };
    // For scripts/bench-idle.sh: presents, and how late a paced frame began after its due time.
    double begun = seconds(SDL_GetPerformanceCounter()), due = 0, latest = 0;
    long presents = 0, paced = 0;
    while (step()) {
        double start = seconds(frameStart_);
        if (due > 0 && start - due > latest) latest = start - due;
        presents += presented_ ? 1 : 0;
        due = pacer_.afterFrame(start, presented_, presentSeconds_);
        double idle = idleSeconds();
        if (idle > pacer_.period()) {
            // Input wakes it at once; it stays in the queue for the next step.
            int ms = static_cast<int>((start + idle - seconds(SDL_GetPerformanceCounter())) * 1000);
            if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
            due = 0;
        } else {
            double wait = due - seconds(SDL_GetPerformanceCounter());
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            paced += due > start ? 1 : 0;
            if (due <= start) due = 0;
        }
    }
    double spent = seconds(SDL_GetPerformanceCounter()) - begun;
    char line[160];
    std::snprintf(line, sizeof line, "frames: %ld presents in %.1f s (%.0f a second), %ld paced, the latest %.2f ms after its due time%s",
                  presents, spent, spent > 0 ? presents / spent : 0.0, paced, latest * 1000,
                  pacer_.presentsWait() ? "; presents wait for the display" : "");
    Log::info(line);
    return 0;
}

bool DesktopFrontEnd::renderFrameToFile(const std::string& png) {
    if (!renderer_) {
        Log::error("no renderer to draw " + png + " with");
        return false;
    }
    renderer_->drawScene(rt_->world());
    // What the player has on screen: the notices this front end draws over each frame too.
    if (drawEachFrame_) {
        renderer_->drawNotice();
        renderer_->drawToast();
    }
    return renderer_->writePng(png);
}

void DesktopFrontEnd::toggleFullScreen() {
    if (!window_) return;
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::warning(std::string("cannot switch full screen: ") + SDL_GetError());
}

void DesktopFrontEnd::shutdown() {
    if (speech_) speech_->shutdown();
    if (audio_) audio_->shutdown();
    if (houseAds_) houseAds_->closeOverlay();
    input_.reset();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    sdlRenderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(subsystems(options_.headless));
    videoStarted_ = false;
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace zy
