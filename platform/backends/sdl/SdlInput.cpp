/*
 * Routes each SDL event through handle to small methods that call the runtime's Input, and
 * remembers what is held so that releases match presses. Points pass through the mapping last
 * given to setMapping, so that has to be current before pointer events arrive. Keys, d-pad and
 * stick keep separate state, which refreshAxes merges into two axes. While the ads overlay shows,
 * new presses are dropped or handed to the overlay, but releases still go through, so nothing
 * stays held in the game.
 */
#include "platform/backends/sdl/SdlInput.h"

#include <algorithm>
#include <cmath>

#include "platform/backends/sdl/HouseAds.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Input.h"
#include "platform/ui/Pointer.h"

namespace zy {

SdlInput::SdlInput(Runtime& runtime) : rt_(&runtime) { installInput(runtime); }

SdlInput::~SdlInput() {
    // The hook is taken off here, so the ads object must still exist at this point, or
    // setAds(nullptr) must have been called before it went.
    if (ads_) ads_->onOverlay = nullptr;
    if (pad_) SDL_GameControllerClose(pad_);
}

Input& SdlInput::in() const { return rt_->use<Input>(); }

void SdlInput::setAds(HouseAds* ads) {
    if (ads_) ads_->onOverlay = nullptr;
    ads_ = ads;
    if (!ads_) return;
    // The callback captures the runtime pointer, not this object, so it relies only on the runtime
    // being alive.
    Runtime* rt = rt_;
    ads_->onOverlay = [rt](bool showing) { setPointerBlocked(*rt, showing); };
    // An overlay that is already up when it is attached will not have called the new hook, so its
    // state is applied once by hand.
    setPointerBlocked(*rt_, ads_->overlayShowing());
}

void SdlInput::mapWindow(SDL_Window* window, SDL_Renderer* renderer, Vec2 referenceSize) {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    SDL_GetWindowSize(window, &ww, &wh);
    // Output pixels per window unit: a window 720 wide with an output of 1440 gives 2. A width of
    // zero gives 1 instead of a division by zero.
    float ratio = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1;
    setMapping(Letterbox::fit(referenceSize, ow, oh), ratio, {static_cast<float>(ww), static_cast<float>(wh)});
}

void SdlInput::setMapping(const Letterbox& box, float pixelRatio, Vec2 windowSize) {
    box_ = box;
    ratio_ = pixelRatio > 0 ? pixelRatio : 1;
    window_ = windowSize;
}

bool SdlInput::overlay() const { return ads_ && ads_->overlayShowing(); }

void SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id. The finger cases handle
            // them, and without the test one tap would count twice.
            if (e.motion.which != SDL_TOUCH_MOUSEID) pointerMoved(fromWindow({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (down) pointerDown(fromWindow({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
                else pointerUp();
            } else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) {
                int b = e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                // A press dropped here is not put in heldMouse_, so its release later finds
                // nothing to erase and is not sent. A button held since before the overlay still
                // gets its release.
                if (down && overlay()) break;
                if (down && heldMouse_.insert(b).second) in().pressMouse(b);
                if (!down && heldMouse_.erase(b)) in().releaseMouse(b);
            }
            break;
        }
        case SDL_FINGERDOWN: {
            fingers_.insert(e.tfinger.fingerId);
            if (!overlay()) in().setTouchCount(static_cast<int>(fingers_.size()));
            // The first finger down acts as the pointer and the others only add to the touch
            // count. When it lifts, a finger still down does not take over; the next one to land
            // does.
            if (!fingerPrimary_) {
                fingerPrimary_ = true;
                primaryFinger_ = e.tfinger.fingerId;
                // SDL gives finger positions as fractions of the window, so 0.5 in a window 720
                // wide becomes 360, the same units as a mouse event.
                pointerDown(fromWindow({e.tfinger.x * window_.x, e.tfinger.y * window_.y}));
            }
            break;
        }
        case SDL_FINGERMOTION:
            if (fingerPrimary_ && e.tfinger.fingerId == primaryFinger_)
                pointerMoved(fromWindow({e.tfinger.x * window_.x, e.tfinger.y * window_.y}));
            break;
        case SDL_FINGERUP:
            fingers_.erase(e.tfinger.fingerId);
            in().setTouchCount(static_cast<int>(fingers_.size()));
            if (fingerPrimary_ && e.tfinger.fingerId == primaryFinger_) {
                fingerPrimary_ = false;
                pointerUp();
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // One pad is used at a time; another is ignored while this is open. In this event
            // `which` is a device index, but in the later ones it is an instance id, hence the
            // lookup for padId_.
            if (!pad_) {
                pad_ = SDL_GameControllerOpen(e.cdevice.which);
                if (pad_) {
                    padId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
                    const char* name = SDL_GameControllerName(pad_);
                    Log::info(std::string("game controller: ") + (name ? name : "unnamed"));
                } else {
                    Log::warning(std::string("cannot open the game controller: ") + SDL_GetError());
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ && e.cdevice.which == padId_) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                padId_ = -1;
                // Zeroing the pad's directions keeps an axis from sticking; keys still held go on
                // deciding it.
                padX_[0] = padX_[1] = padY_[0] = padY_[1] = 0;
                stickX_ = stickY_ = 0;
                refreshAxes();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.which == padId_) controllerButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.which == padId_) controllerAxis(e.caxis.axis, e.caxis.value);
            break;
        case SDL_WINDOWEVENT:
            // Releases that happen in another window never arrive: let go of everything.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Arrow keys never enter heldKeys_, so directions are cleared separately. The
                // pad's state stays, and the axes fall back to it.
                keyX_[0] = keyX_[1] = keyY_[0] = keyY_[1] = 0;
                refreshAxes();
                // The loop runs over a copy because rawKey erases from heldKeys_, which would
                // invalidate the iterator. The two loops below copy for the same reason.
                for (int code : std::set<int>(heldKeys_)) rawKey(code, false);
                for (const std::string& b : std::set<std::string>(heldButtons_)) named(b.c_str(), false);
                if (mouseHeld_) pointerUp();
                for (int b : std::set<int>(heldMouse_))
                    if (heldMouse_.erase(b)) in().releaseMouse(b);
            }
            break;
        default:
            break;
    }
}

void SdlInput::key(SDL_Keycode code, bool down, bool repeat) {
    if (code == SDLK_F11) {
        if (down && !repeat && toggleFullScreen) toggleFullScreen();
        return;
    }
    // Only presses stop here. Releases go on to the code below, so a key held when the overlay
    // opened is still let go.
    if (down && overlay()) {
        // The overlay's close button has the keyboard focus.
        if (!repeat && (code == SDLK_ESCAPE || code == SDLK_RETURN || code == SDLK_KP_ENTER || code == SDLK_SPACE)) ads_->closeOverlay();
        return;
    }
    if (repeat) return;
    int held = down ? 1 : 0;
    switch (code) {
        case SDLK_LEFT:
        case SDLK_a:
            keyX_[0] = held;
            refreshAxes();
            if (down) in().navigate({-1, 0});
            break;
        case SDLK_RIGHT:
        case SDLK_d:
            keyX_[1] = held;
            refreshAxes();
            if (down) in().navigate({1, 0});
            break;
        case SDLK_UP:
        case SDLK_w:
            keyY_[1] = held;
            refreshAxes();
            if (down) in().navigate({0, 1});
            break;
        case SDLK_DOWN:
        case SDLK_s:
            keyY_[0] = held;
            refreshAxes();
            if (down) in().navigate({0, -1});
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            named("Submit", down);
            break;
        case SDLK_ESCAPE:
            named("Cancel", down);
            break;
        default:
            break;
    }
    // Keycodes of printable keys, Return, Escape and the like are their ASCII codes.
    if (code > 0 && code < 128) rawKey(static_cast<int>(code), down);
}

// Keyboard and pad share these names, so the set makes Enter and the A button held together a
// single press, which ends with the first release.
void SdlInput::named(const char* button, bool down) {
    if (down) {
        if (heldButtons_.insert(button).second) in().pressButton(button);
    } else {
        if (heldButtons_.erase(button)) in().releaseButton(button);
    }
}

void SdlInput::rawKey(int code, bool down) {
    if (down) {
        if (heldKeys_.insert(code).second) in().pressKey(code);
    } else {
        if (heldKeys_.erase(code)) in().releaseKey(code);
    }
}

void SdlInput::refreshAxes() {
    // Opposite directions cancel to 0 and let the next source decide: left and right keys held
    // with the stick at 0.4 give 0.4, while the right key alone gives 1 whatever the stick says.
    auto pick = [](const int* keys, const int* pad, float stick) {
        float k = static_cast<float>(keys[1] - keys[0]), d = static_cast<float>(pad[1] - pad[0]);
        return k != 0 ? k : d != 0 ? d : stick;
    };
    float x = pick(keyX_, padX_, stickX_), y = pick(keyY_, padY_, stickY_);
    // Only changes are sent, so every change to a held direction can call this freely.
    if (x != sentX_) {
        in().setAxis("Horizontal", x);
        sentX_ = x;
    }
    if (y != sentY_) {
        in().setAxis("Vertical", y);
        sentY_ = y;
    }
}

void SdlInput::controllerButton(Uint8 b, bool down) {
    if (down && overlay()) {
        if (b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_B || b == SDL_CONTROLLER_BUTTON_START) ads_->closeOverlay();
        return;
    }
    int held = down ? 1 : 0;
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            padX_[0] = held;
            refreshAxes();
            if (down) in().navigate({-1, 0});
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            padX_[1] = held;
            refreshAxes();
            if (down) in().navigate({1, 0});
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            padY_[1] = held;
            refreshAxes();
            if (down) in().navigate({0, 1});
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            padY_[0] = held;
            refreshAxes();
            if (down) in().navigate({0, -1});
            break;
        case SDL_CONTROLLER_BUTTON_A:
            named("Submit", down);
            break;
        case SDL_CONTROLLER_BUTTON_B:
            // Back, as Escape is on the keyboard.
            named("Cancel", down);
            // Going through rawKey records the code in heldKeys_, so losing focus releases it like
            // a key.
            rawKey(Input::kEscape, down);
            break;
        default:
            break;
    }
}

void SdlInput::controllerAxis(Uint8 axis, Sint16 raw) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    // The raw range reaches -32768, which would come out just below -1 without the clamp.
    float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    // Values past the dead zone are not rescaled: 0.24 becomes 0, but 0.26 stays 0.26.
    if (std::fabs(v) < kStickDeadZone) v = 0;
    bool horizontal = axis == SDL_CONTROLLER_AXIS_LEFTX;
    if (!horizontal) v = -v;  // the stick's y grows downwards
    float& stored = horizontal ? stickX_ : stickY_;
    bool& pushed = horizontal ? stickPushedX_ : stickPushedY_;
    // Under the overlay the stick may only move towards the centre: from 0.5, a reading of 0.8 is
    // ignored and 0.3 is taken, so letting go still brings the axis to 0.
    if (overlay() && std::fabs(v) > std::fabs(stored)) return;
    stored = v;
    refreshAxes();
    // One push gives one move. It fires at 0.6 and is armed again only below 0.3, so readings of
    // 0.7, 0.5, 0.7 move the selection once, not twice.
    if (!pushed && std::fabs(v) >= kStickMoveThreshold) {
        pushed = true;
        float s = v > 0 ? 1.0f : -1.0f;
        in().navigate(horizontal ? Vec2{s, 0} : Vec2{0, s});
    } else if (pushed && std::fabs(v) < kStickMoveThreshold / 2) {
        pushed = false;
    }
}

// Button 0 enters heldMouse_ only if the ads did not take the click, so pointerUp sends the game
// no release for a press it never saw. mouseHeld_ is set either way.
void SdlInput::pointerDown(Vec2 p) {
    mouseHeld_ = true;
    if (ads_ && ads_->click(p)) return;
    heldMouse_.insert(0);
    in().pressPointer(p);
}

void SdlInput::pointerMoved(Vec2 p) {
    if (overlay()) return;
    in().setPointer(p);
}

void SdlInput::pointerUp() {
    mouseHeld_ = false;
    if (heldMouse_.erase(0)) in().releaseMouse(0);
}

}  // namespace zy
