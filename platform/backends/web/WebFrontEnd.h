#pragma once
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace zy {

class Runtime;
class SdlRenderer;
class SdlInput;
class MixerAudioOut;
class SdlShare;
class HouseAds;
class Ads;
class WebHttp;
class WebSpeech;

// The game in a browser tab: the SDL drawing, input and sound that the desktop runs too, on a canvas
// that fills the page (at the screen's pixel density, letterboxed to portrait), with the browser's
// services, and a frame step that the page's animation frames call (emscripten_set_main_loop).
class WebFrontEnd {
public:
    WebFrontEnd(Runtime& runtime, bool ads);
    ~WebFrontEnd();
    WebFrontEnd(const WebFrontEnd&) = delete;
    WebFrontEnd& operator=(const WebFrontEnd&) = delete;

    // Opens the canvas and installs the services and frame hooks. False, after logging, when
    // nothing can be drawn.
    bool init();
    // One frame: events, the runtime's frame for the real time since the last, presenting.
    void step();
    bool renderFrameToFile(const std::string& png);

    // The larger font has arrived: text is drawn with it from the next frame on.
    void fontArrived() { fontArrived_ = true; }
    WebSpeech* speech() const { return speech_.get(); }

    struct FrameStats {
        size_t frames = 0;
        double meanMs = 0, p95Ms = 0, p99Ms = 0, maxMs = 0;  // work per frame: the runtime's frame and presenting
        double intervalMs = 0;  // between frames, as the page schedules them
    };
    FrameStats frameStats() const;
    void resetFrameStats() { work_.clear(), intervals_.clear(); }

private:
    void installServices();
    void makeRenderer();
    void updateInputMapping();
    void afterFrame();

    Runtime* rt_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlInput> input_;
    std::shared_ptr<MixerAudioOut> audio_;
    std::shared_ptr<WebSpeech> speech_;
    std::shared_ptr<SdlShare> share_;
    std::shared_ptr<WebHttp> http_;
    std::shared_ptr<Ads> ads_;
    HouseAds* houseAds_ = nullptr;
    bool withAds_ = true;
    bool fontArrived_ = false;
    bool kaiAsked_ = false;  // the learner's face is fetched once the player first chooses it
    double last_ = 0;
    std::vector<double> work_, intervals_;
};

}  // namespace zy
