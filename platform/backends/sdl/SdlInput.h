#pragma once
#include <SDL.h>

#include <functional>
#include <set>
#include <string>

#include "platform/backends/sdl/SdlRenderer.h"

namespace zy {

class Runtime;
class HouseAds;
class Input;

// Translates SDL events into the runtime's input queue, in reference pixels: pointer moves, presses
// and releases, keys, named buttons, axes, touches and keyboard or gamepad moves of the selection.
// What those do in the game (clicks, drags, selection) happens in the frame, as for scripts.
// While the ads overlay shows, the game gets nothing but releases; the overlay takes the rest.
class SdlInput {
public:
    explicit SdlInput(Runtime& runtime);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Where window points land on the reference screen; call when the window or its output changes.
    void setMapping(const Letterbox& box, float pixelRatio, Vec2 windowSize);
    // The same, read from the window and its renderer's output.
    void mapWindow(SDL_Window* window, SDL_Renderer* renderer, Vec2 referenceSize);
    // The overlay blocks the runtime's pointer while it shows.
    void setAds(HouseAds* ads);

    void handle(const SDL_Event& e);

    std::function<void()> toggleFullScreen;

    static constexpr float kStickDeadZone = 0.25f;
    static constexpr float kStickMoveThreshold = 0.6f;  // a stick push this far moves the selection once

private:
    void key(SDL_Keycode code, bool down, bool repeat);
    void pointerDown(Vec2 p);
    void pointerMoved(Vec2 p);
    void pointerUp();
    void controllerButton(Uint8 button, bool down);
    void controllerAxis(Uint8 axis, Sint16 value);
    void named(const char* button, bool down);
    void rawKey(int code, bool down);
    void refreshAxes();
    bool overlay() const;
    Input& in() const;
    Vec2 fromWindow(Vec2 window) const { return box_.windowToReference(window, ratio_); }

    Runtime* rt_;
    HouseAds* ads_ = nullptr;
    Letterbox box_;
    float ratio_ = 1;
    Vec2 window_{720, 1280};
    // Held directions by source; keys win over the d-pad, the d-pad over the stick.
    int keyX_[2] = {0, 0}, keyY_[2] = {0, 0};  // [negative, positive]
    int padX_[2] = {0, 0}, padY_[2] = {0, 0};
    float stickX_ = 0, stickY_ = 0;
    float sentX_ = 0, sentY_ = 0;
    bool stickPushedX_ = false, stickPushedY_ = false;
    std::set<int> heldKeys_;  // codes whose press the game saw, so their release reaches it too
    std::set<std::string> heldButtons_;
    std::set<int> heldMouse_;  // 0 primary, 1 right, 2 middle
    bool mouseHeld_ = false;
    std::set<SDL_FingerID> fingers_;
    SDL_FingerID primaryFinger_ = 0;
    bool fingerPrimary_ = false;
    SDL_GameController* pad_ = nullptr;
    SDL_JoystickID padId_ = -1;
};

}  // namespace zy
