/*
 * Runs the game on a browser canvas through SDL: it sets up the window, renderer and services,
 * then advances one frame per call of step. init must succeed first, since it creates the renderer
 * that step needs and registers the hooks through which the runtime draws the world and finishes
 * the frame. Within a step, input is handled first, then the runtime's frame runs, then the canvas
 * is presented and the time taken is recorded. Renderer and input share one SDL renderer, and the
 * ads object is owned here while both of them hold a plain pointer to it.
 */
#include "platform/backends/web/WebFrontEnd.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/backends/sdl/SdlInput.h"
#include "platform/backends/sdl/SdlNotices.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/backends/sdl/SdlShare.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/backends/web/WebApp.h"
#include "platform/backends/web/WebHttp.h"
#include "platform/backends/web/WebSpeech.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Exports.h"
#include "platform/services/Prefs.h"
#include "platform/services/Resources.h"
#include "platform/ui/Annotation.h"

namespace zy {
namespace {

// A tab in the background gets no frames; coming back must not count that time as one frame.
constexpr double kMaxFrameSeconds = 0.25;
constexpr float kNoticeSeconds = 6;
// Length of the sliding window behind frameStats: at 60 frames a second, about ten seconds.
constexpr size_t kStatFrames = 600;

void pageShare(const std::string& file) {
    EM_ASM({ ziyouShare(UTF8ToString($0)); }, file.c_str());
}

}  // namespace

WebFrontEnd::WebFrontEnd(Runtime& runtime, bool ads) : rt_(&runtime), withAds_(ads) {}

// Teardown runs from user to used: speech holds the audio output, so it stops first, and the
// drawing objects go before the SDL renderer they were built on. The null checks cover an init
// that returned early.
WebFrontEnd::~WebFrontEnd() {
    if (speech_) speech_->shutdown();
    if (audio_) audio_->shutdown();
    input_.reset();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool WebFrontEnd::init() {
    // Touches are handled as touches; SDL's mouse imitation of them would click twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Keys only while the canvas has the focus, so the page's other elements keep theirs.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("no video: ") + SDL_GetError());
        return false;
    }
    // The page sizes the canvas by CSS; SDL follows it and scales its pixels by devicePixelRatio.
    window_ = SDL_CreateWindow("字遊", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // Hardware drawing is tried first, software only if that fails. When both fail, renderer_
    // stays null, and step and renderFrameToFile then do nothing.
    if (window_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (window_ && !sdlRenderer_) {
        Log::warning(std::string("no WebGL (") + SDL_GetError() + "); drawing in software");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!window_ || !sdlRenderer_) {
        Log::error(std::string(window_ ? "no renderer: " : "no canvas: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) Log::info(std::string("drawing with ") + info.name);

    input_ = std::make_unique<SdlInput>(*rt_);
    // F11 as on the desktop; SDL asks the browser from within the key's own event, as it requires.
    input_->toggleFullScreen = [this] {
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this is true
        // for either kind of full screen.
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            Log::warning(std::string("cannot switch full screen: ") + SDL_GetError());
    };
    makeRenderer();
    installServices();
    // The hooks capture this and look up renderer_ on each call, so they keep working after step
    // replaces the renderer, but no frame may run once this object is gone.
    rt_->addHook(Runtime::Phase::Draw, [this] {
        if (renderer_) renderer_->drawScene(rt_->world());
    });
    rt_->addHook(Runtime::Phase::AfterFrame, [this] { afterFrame(); });
    updateInputMapping();
    // Starting the clock last keeps the setup time out of the first frame.
    last_ = emscripten_get_now();
    return true;
}

// Called at start and again when a font arrives, so everything a new renderer needs is set here.
// On the first call houseAds_ is still null; installServices passes the real pointer afterwards.
void WebFrontEnd::makeRenderer() {
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
    const std::filesystem::path root = rt_->use<Resources>().root();
    renderer_->setReadingFiles(root / "speech" / "lexicon.txt", root / "speech" / "dictionary.txt");
    // The page shows each frame drawn; a kept copy of the canvas would cost a full copy a frame.
    renderer_->setKeepsOutput(false);
    renderer_->setAds(houseAds_);
}

void WebFrontEnd::installServices() {
    std::filesystem::path root = rt_->use<Resources>().root();
    // Audio comes first because the speech service is built on it.
    audio_ = std::make_shared<MixerAudioOut>();
    rt_->setService<AudioOut>(audio_);
    speech_ = std::make_shared<WebSpeech>(audio_, root / "speech" / "lexicon.txt", root / "speech" / "dictionary.txt");
    rt_->setService<Speech>(speech_);
    http_ = std::make_shared<WebHttp>();
    rt_->setService<Http>(http_);

    // Screenshots are written to the page's memory and handed to the Web Share API (or downloaded).
    share_ = std::make_shared<SdlShare>();
    share_->folder = "/tmp/screenshots";
    share_->handOff = pageShare;
    // The notice's open button offers the same picture again.
    share_->open = [](const std::string& file) {
        pageShare(file);
        return true;
    };
    rt_->setService<Share>(share_);
    // Exported tables are written to the page's memory and downloaded.
    auto exports = std::make_shared<FolderExports>("/tmp/exports");
    exports->tellNameOnly = true;
    exports->handOff = [](const std::filesystem::path& file) {
        EM_ASM({ ziyouDownload(UTF8ToString($0)); }, file.c_str());
    };
    rt_->setService<Exports>(exports);
    auto notices = std::make_shared<SdlNotices>();
    notices->toast = [this](const std::string& text) {
        if (renderer_) renderer_->showToast(text, kNoticeSeconds);
    };
    rt_->setService<Notices>(notices);
    rt_->setService<App>(std::make_shared<WebApp>());

    std::optional<HouseAdsSettings> settings;
    if (withAds_) settings = HouseAdsSettings::load(root / "ads" / "ads.yaml");
    if (settings) {
        auto house = std::make_shared<HouseAds>(std::move(*settings));
        connectHouseAds(*house, *rt_, [this](const std::string& text, float seconds) {
            if (renderer_) renderer_->showToast(text, seconds);
        });
        // ads_ keeps the object alive; houseAds_ is only a view of it and stays null when ads are
        // off or their settings did not load.
        houseAds_ = house.get();
        ads_ = house;
    } else {
        if (withAds_) Log::warning("ads are off: content/ads/ads.yaml could not be read");
        ads_ = std::make_shared<NullAds>();
    }
    rt_->setService<Ads>(ads_);
    renderer_->setAds(houseAds_);
    input_->setAds(houseAds_);
}

void WebFrontEnd::updateInputMapping() {
    if (renderer_ && input_) input_->mapWindow(window_, sdlRenderer_, rt_->world().referenceSize());
}

// Pending screenshots are written before the notice and the toast are drawn, so neither appears in
// the picture. The toast is drawn last, over the notice.
void WebFrontEnd::afterFrame() {
    if (share_ && renderer_)
        for (const auto& file : share_->takePendingCaptures()) share_->captureDone(file, renderer_->writePng(file));
    if (renderer_) {
        renderer_->drawNotice();
        renderer_->drawToast();
    }
    if (speech_) speech_->update();
    if (http_) http_->update();
}

void WebFrontEnd::step() {
    if (!renderer_) return;
    if (fontArrived_) {
        fontArrived_ = false;
        Log::info("a larger font has arrived");
        makeRenderer();
    }
    // 楷書 is too large for the first screen: fetched when the player first chooses it.
    if (!kaiAsked_ && renderer_->kaiFace().path.empty() &&
        rt_->use<Prefs>().getFloat(kTextFaceKey, 0) == static_cast<float>(TextStyle::Kai)) {
        // Set before asking, so later steps do not repeat the request while the face is still
        // missing.
        kaiAsked_ = true;
        EM_ASM({ ziyouLoadKai(); });
    }
    double start = emscripten_get_now();
    updateInputMapping();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Remapping inside the loop lets events queued after a resize use the new size.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateInputMapping();
        if (e.type != SDL_QUIT) input_->handle(e);
    }
    // After five seconds in the background the game advances 0.25 s, while intervals_ records the
    // full 5000 ms, so frameStats still shows the gap.
    double real = std::min((start - last_) / 1000.0, kMaxFrameSeconds);
    if (last_ > 0) intervals_.push_back(start - last_);
    last_ = start;
    rt_->frame(static_cast<float>(real));
    SDL_RenderPresent(sdlRenderer_);
    // Work time covers events, the runtime's frame and the present, but not a renderer rebuild,
    // which happens before start is taken.
    work_.push_back(emscripten_get_now() - start);
    if (work_.size() > kStatFrames) work_.erase(work_.begin());
    if (intervals_.size() > kStatFrames) intervals_.erase(intervals_.begin());
}

WebFrontEnd::FrameStats WebFrontEnd::frameStats() const {
    FrameStats s;
    s.frames = work_.size();
    if (work_.empty()) return s;
    // Sorting a copy keeps work_ in time order, which step relies on to drop the oldest entry.
    std::vector<double> sorted = work_;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double w : sorted) sum += w;
    s.meanMs = sum / static_cast<double>(sorted.size());
    // With 600 samples this reads index 570, and the 99 % line index 594; with one sample both
    // read index 0.
    s.p95Ms = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    s.p99Ms = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    s.maxMs = sorted.back();
    double isum = 0;
    for (double i : intervals_) isum += i;
    s.intervalMs = intervals_.empty() ? 0 : isum / static_cast<double>(intervals_.size());
    return s;
}

// Draws the world as it stands, without advancing the game or presenting the canvas. False before
// a successful init, otherwise the result of writing the file.
bool WebFrontEnd::renderFrameToFile(const std::string& png) {
    if (!renderer_) return false;
    renderer_->drawScene(rt_->world());
    return renderer_->writePng(png);
}

}  // namespace zy
