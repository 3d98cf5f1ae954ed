#pragma once
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/backends/desktop/FramePacer.h"

namespace zy {

class Runtime;
class SdlRenderer;
class SdlInput;
class MixerAudioOut;
class EspeakSpeech;
class SdlShare;
class Ads;
class HouseAds;

struct DesktopOptions {
    // Offscreen video driver and software renderer: renders without a display (CI, --screenshot).
    bool headless = false;
    // Ads are switched off: the runtime gets NullAds.
    bool noAds = false;
    // Only the renderer: the runtime keeps whatever audio, speech, share, app and ads services it
    // has (headless scripts check the recording ones), and frames are drawn on request only.
    bool rendererOnly = false;
    // runLoop writes the first frame drawn to this PNG.
    std::string screenshotFile;
    int width = 540, height = 960;
    // Every frame advances 1/60 s whatever the real time (so that a recording of the input replays).
    bool fixedFrameTime = false;
    // runLoop returns once the first frame is on the screen (to time start-up).
    bool exitAfterFirstFrame = false;
};

// Whether a GPU may be reached through dev (Linux's /dev): a DRM node (Mesa's drivers, NVIDIA's with
// kernel modesetting), NVIDIA's own node or WSL's virtual GPU. Without one, a window draws with SDL's
// software renderer at once, as it would after finding only a CPU rasteriser behind OpenGL.
bool graphicsDeviceMayExist(const std::filesystem::path& dev = "/dev");

// The desktop side of the game: window (or offscreen surface), drawing, input, sound, speech, ads,
// screenshots and the frame loop. See docs/desktop.md.
class DesktopFrontEnd {
public:
    DesktopFrontEnd(Runtime& runtime, DesktopOptions options);
    ~DesktopFrontEnd();
    DesktopFrontEnd(const DesktopFrontEnd&) = delete;
    DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

    // Opens the window (or the offscreen one) and installs the services and frame hooks into the
    // runtime. False, after logging, when nothing can be drawn; the runtime is then left as it was.
    bool init();
    // Frames until the game quits or the window is closed; returns the exit code (0). Between
    // frames it waits: for the display, or, while nothing changes on the screen, for input or
    // the next thing due.
    int runLoop();
    // One frame: input, the game's frame, and the present when something changed. Never blocks
    // but for a vsync present, so a browser's main loop can call it once per frame. False when
    // the game quits.
    bool step();
    // How long the loop may sleep after the last step before the next is due, in seconds: 0
    // while anything moves or is about to.
    double idleSeconds() const;
    // Draws the current state of the world, with the notices over it when this front end draws
    // every frame, and writes it as a PNG. False after logging.
    bool renderFrameToFile(const std::string& png);
    // Stops speech and sound and closes the window. Safe to call twice; the destructor calls it.
    void shutdown();

    // Parts, for tests and tools; null before init().
    SdlRenderer* renderer() const { return renderer_.get(); }
    SdlInput* input() const { return input_.get(); }
    HouseAds* houseAds() const { return houseAds_; }
    SDL_Window* window() const { return window_; }

    // Feeds one SDL event as if it had come from the window.
    void handleEvent(const SDL_Event& e);

private:
    void installServices();
    void pumpEvents();
    void afterFrame();
    void updateInputMapping();
    void toggleFullScreen();

    Runtime* rt_;
    DesktopOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    bool videoStarted_ = false;
    bool vsync_ = false;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlInput> input_;
    std::shared_ptr<MixerAudioOut> audio_;
    std::shared_ptr<EspeakSpeech> speech_;
    std::shared_ptr<SdlShare> share_;
    std::shared_ptr<Ads> ads_;
    HouseAds* houseAds_ = nullptr;
    bool drawEachFrame_ = false;
    bool first_ = true;
    bool idle_ = false;
    bool presented_ = false;
    bool overlayLast_ = false;
    bool exposed_ = false;
    bool inputThisFrame_ = false;
    uint64_t lastCounter_ = 0;
    uint64_t frameStart_ = 0;
    double presentSeconds_ = 0;
    FramePacer pacer_;
    // Hooks outlive this object inside the runtime; they check this first.
    std::shared_ptr<DesktopFrontEnd*> self_;
};

}  // namespace zy
