/*
 * Turns SDL events into the game's input state and into actions on its controls. handle() sorts
 * the events: keys and controller buttons become named buttons, key codes, axes and selection
 * moves, while mouse and first finger share one pointer path of down, move and up. What is held is
 * remembered in sets, so a release goes out only for a press that went in, and losing the focus
 * can let go of it. While an ad overlay shows, new presses are kept from the game but releases
 * still pass. Much of what reaches the game is also emitted as a line of script text.
 */
#include "platform/backends/desktop/DesktopInput.h"

#include <algorithm>
#include <cmath>

#include "platform/backends/desktop/HouseAds.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/NumberText.h"
#include "platform/ui/Input.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {

// Rounds to one decimal place for the script lines: 12.34 is written as 12.3.
std::string num(float v) { return formatNumber(std::round(v * 10) / 10); }

// A script word: quoted when it holds a space or a quote.
std::string word(const std::string& s) {
    // An empty string goes on to be quoted, since bare it would leave no word on the line at all.
    if (s.find_first_of(" \t\"") == std::string::npos && !s.empty()) return s;
    std::string out = "\"";
    for (char c : s) {
        // A quote or backslash inside gets a backslash before it, so that a"b becomes "a\"b" and
        // the inner quote does not end the word.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Climbs from the object hit through its parents, so a press on a label inside a button finds the
// button. Controls that are inactive or being destroyed are passed over, but one that is not
// interactable is still returned; pointerDown() checks that itself.
Selectable* controlAt(World& world, Vec2 p) {
    for (SceneObject* o = hitTest(world, p); o; o = o->parent())
        for (Selectable* s : o->getAll<Selectable>())
            if (s->activeAndEnabled() && !s->destroying()) return s;
    return nullptr;
}

}  // namespace

DesktopInput::DesktopInput(Runtime& runtime) : rt_(&runtime) { installInput(runtime); }

DesktopInput::~DesktopInput() {
    // pad_ is null again once a controller has been unplugged, so it is not closed a second time
    // here.
    if (pad_) SDL_GameControllerClose(pad_);
}

void DesktopInput::setMapping(const Letterbox& box, float pixelRatio, Vec2 windowSize) {
    box_ = box;
    ratio_ = pixelRatio > 0 ? pixelRatio : 1;
    // SDL gives finger positions as fractions of the window, so handle() multiplies them by this
    // size: 0.5 across a window 540 wide is 270.
    window_ = windowSize;
}

bool DesktopInput::overlay() const { return ads_ && ads_->overlayShowing(); }

void DesktopInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_MOUSEMOTION:
            // SDL can report a touch a second time as a mouse with this id. The finger events
            // below already deal with it, so the copy is dropped here and for the buttons.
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
                // SDL numbers the middle button 2 and the right one 3; Input is given 1 for right
                // and 2 for middle, with 0 for the left button or finger in pointerDown().
                int b = e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                if (down && overlay()) break;
                Input& in = rt_->use<Input>();
                // The set pairs presses with releases: a second press of a held button is ignored,
                // and so is a release whose press was kept back by the overlay.
                if (down && heldMouse_.insert(b).second) in.pressMouse(b);
                if (!down && heldMouse_.erase(b)) in.releaseMouse(b);
            }
            break;
        }
        case SDL_FINGERDOWN: {
            fingers_.insert(e.tfinger.fingerId);
            if (!overlay()) rt_->use<Input>().setTouchCount(static_cast<int>(fingers_.size()));
            // The first finger acts as the pointer and later ones only raise the touch count. When
            // it lifts, a finger still down does not take over; the next new touch does.
            if (!fingerPrimary_) {
                fingerPrimary_ = true;
                primaryFinger_ = e.tfinger.fingerId;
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
            // Sent even under an overlay, unlike the count on a new touch, so that fingers lifted
            // there do not stay counted.
            rt_->use<Input>().setTouchCount(static_cast<int>(fingers_.size()));
            if (fingerPrimary_ && e.tfinger.fingerId == primaryFinger_) {
                fingerPrimary_ = false;
                pointerUp();
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // One controller is used at a time; another plugged in while this one is open is
            // ignored.
            if (!pad_) {
                pad_ = SDL_GameControllerOpen(e.cdevice.which);
                if (pad_) {
                    // The added event carries a device index, but the later events carry an
                    // instance id, so that id is looked up and kept for comparing.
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
                // Cleared before refreshAxes(), or a direction held as the controller was
                // unplugged would stay pushed.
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
                keyX_[0] = keyX_[1] = keyY_[0] = keyY_[1] = 0;
                refreshAxes();
                // Loops over a copy, because rawKey() erases from heldKeys_ as it releases; the
                // next two loops copy their sets for the same reason.
                for (int code : std::set<int>(heldKeys_)) rawKey(code, false);
                for (const std::string& b : std::set<std::string>(heldButtons_)) named(b.c_str(), false);
                if (mouseHeld_) pointerUp();
                for (int b : std::set<int>(heldMouse_))
                    if (heldMouse_.erase(b)) rt_->use<Input>().releaseMouse(b);
            }
            break;
        default:
            break;
    }
}

void DesktopInput::key(SDL_Keycode code, bool down, bool repeat) {
    // Comes before the overlay check, so full screen can be switched while an ad is showing.
    if (code == SDLK_F11) {
        if (down && !repeat && toggleFullScreen) toggleFullScreen();
        return;
    }
    // Only presses stop here. A release goes on to the code below, so a key held when the overlay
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
            // Slot 0 holds the negative direction and slot 1 the positive one, on both axes; up is
            // positive, so it uses slot 1 of keyY_.
            keyX_[0] = held;
            refreshAxes();
            if (down) moveSelection({-1, 0});
            break;
        case SDLK_RIGHT:
        case SDLK_d:
            keyX_[1] = held;
            refreshAxes();
            if (down) moveSelection({1, 0});
            break;
        case SDLK_UP:
        case SDLK_w:
            keyY_[1] = held;
            refreshAxes();
            if (down) moveSelection({0, 1});
            break;
        case SDLK_DOWN:
        case SDLK_s:
            keyY_[0] = held;
            refreshAxes();
            if (down) moveSelection({0, -1});
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            named("Submit", down);
            if (down) submitSelection();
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

// Keyboard and controller both come through here, so a button already held from one is not pressed
// again by the other, and a release that finds nothing held sends nothing.
void DesktopInput::named(const char* button, bool down) {
    Input& in = rt_->use<Input>();
    if (down) {
        if (!heldButtons_.insert(button).second) return;
        in.pressButton(button);
        emit(std::string("press ") + button);
    } else {
        if (!heldButtons_.erase(button)) return;
        in.releaseButton(button);
        emit(std::string("release ") + button);
    }
}

void DesktopInput::rawKey(int code, bool down) {
    Input& in = rt_->use<Input>();
    if (down) {
        if (!heldKeys_.insert(code).second) return;
        in.pressKey(code);
        emit("key-press " + std::to_string(code));
    } else {
        if (!heldKeys_.erase(code)) return;
        in.releaseKey(code);
        emit("key-release " + std::to_string(code));
    }
}

void DesktopInput::refreshAxes() {
    // Keys win over the d-pad, and the d-pad over the stick. With the left key down the result is
    // 0 - 1 = -1 even if the stick stands at 0.6; left and right together give 0, and the d-pad is
    // asked next.
    auto pick = [](const int* keys, const int* pad, float stick) {
        float k = static_cast<float>(keys[1] - keys[0]), d = static_cast<float>(pad[1] - pad[0]);
        return k != 0 ? k : d != 0 ? d : stick;
    };
    float x = pick(keyX_, padX_, stickX_), y = pick(keyY_, padY_, stickY_);
    Input& in = rt_->use<Input>();
    // Compared with the value last sent, so an event that leaves the axis as it was sets nothing
    // and adds no script line.
    if (x != sentX_) {
        in.setAxis("Horizontal", x);
        sentX_ = x;
        emit("axis Horizontal " + num(x));
    }
    if (y != sentY_) {
        in.setAxis("Vertical", y);
        sentY_ = y;
        emit("axis Vertical " + num(y));
    }
}

void DesktopInput::moveSelection(Vec2 dir) {
    UiSelection& sel = rt_->use<UiSelection>();
    SceneObject* before = sel.selected();
    sel.move(dir);
    SceneObject* after = sel.selected();
    // The line names the object reached, not the direction, and is left out when the selection did
    // not move.
    if (after && after != before) emit("select " + word(after->path()));
}

// Emits nothing itself: both callers have just gone through named("Submit", ...), which writes the
// press.
void DesktopInput::submitSelection() {
    UiSelection& sel = rt_->use<UiSelection>();
    if (sel.selected()) sel.submit();
}

void DesktopInput::controllerButton(Uint8 b, bool down) {
    // As in key(), presses end here while releases go on to the switch, so that a held direction
    // or button can still be let go.
    if (down && overlay()) {
        if (b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_B || b == SDL_CONTROLLER_BUTTON_START) ads_->closeOverlay();
        return;
    }
    int held = down ? 1 : 0;
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            padX_[0] = held;
            refreshAxes();
            if (down) moveSelection({-1, 0});
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            padX_[1] = held;
            refreshAxes();
            if (down) moveSelection({1, 0});
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            padY_[1] = held;
            refreshAxes();
            if (down) moveSelection({0, 1});
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            padY_[0] = held;
            refreshAxes();
            if (down) moveSelection({0, -1});
            break;
        case SDL_CONTROLLER_BUTTON_A:
            named("Submit", down);
            if (down) submitSelection();
            break;
        case SDL_CONTROLLER_BUTTON_B:
            // Back, as Escape is on the keyboard.
            named("Cancel", down);
            rawKey(Input::kEscape, down);
            break;
        default:
            break;
    }
}

void DesktopInput::controllerAxis(Uint8 axis, Sint16 raw) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    // The raw range is lopsided: -32768 / 32767 falls just below -1, and the clamp brings it back.
    float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    // A stick at rest seldom reads exactly 0; small values are flattened so that it does not drift
    // the axis.
    if (std::fabs(v) < kStickDeadZone) v = 0;
    bool horizontal = axis == SDL_CONTROLLER_AXIS_LEFTX;
    if (!horizontal) v = -v;  // the stick's y grows downwards
    float& stored = horizontal ? stickX_ : stickY_;
    bool& pushed = horizontal ? stickPushedX_ : stickPushedY_;
    // Under an overlay the stick may return towards the centre but not be pushed further out: from
    // 0.8, a reading of 0.3 is taken and one of 0.9 is ignored.
    if (overlay() && std::fabs(v) > std::fabs(stored)) return;
    stored = v;
    refreshAxes();
    // One push moves the selection one step. The stick must fall below half the threshold before
    // it can move it again, so trembling around the threshold does not cause extra steps.
    if (!pushed && std::fabs(v) >= kStickMoveThreshold) {
        pushed = true;
        float s = v > 0 ? 1.0f : -1.0f;
        moveSelection(horizontal ? Vec2{s, 0} : Vec2{0, s});
    } else if (pushed && std::fabs(v) < kStickMoveThreshold / 2) {
        pushed = false;
    }
}

void DesktopInput::pointerDown(Vec2 p) {
    mouseHeld_ = true;
    // A press the ads take ends here without entering heldMouse_, so the pointerUp() that follows
    // sends the game no release.
    if (ads_ && ads_->click(p)) return;
    Input& in = rt_->use<Input>();
    // The position is set before the button goes down, so the press is never paired with an older
    // position.
    in.setPointer(p);
    if (heldMouse_.insert(0).second) in.pressMouse(0);
    emit("tap " + num(p.x) + " " + num(p.y));
    World& world = rt_->world();
    if (Selectable* s = controlAt(world, p); s && s->interactable) {
        s->setPressed(true);
        pressed_.reset(s);
    }
    // The click happens on the press, not on the release. The slider is looked up afterwards, in
    // the world as the click left it.
    pointerClick(world, p);
    if (Slider* slider = sliderAt(world, p)) {
        // Remembered until pointerUp(), so the slider follows the pointer even after it has left
        // the slider; the dragTo() below moves it already on the press.
        dragging_.reset(slider);
        slider->dragTo(p);
    }
}

void DesktopInput::pointerMoved(Vec2 p) {
    if (overlay()) return;
    rt_->use<Input>().setPointer(p);
    if (mouseHeld_)
        if (Slider* s = dragging_.get()) s->dragTo(p);
    hover(p);
}

void DesktopInput::pointerUp() {
    mouseHeld_ = false;
    if (heldMouse_.erase(0)) rt_->use<Input>().releaseMouse(0);
    // The control pressed is the one let go, wherever the pointer is by now. This also runs when a
    // finger lifts or the window loses focus.
    if (Selectable* s = pressed_.get()) s->setPressed(false);
    pressed_.reset();
    dragging_.reset();
}

void DesktopInput::hover(Vec2 p) {
    Selectable* s = controlAt(rt_->world(), p);
    // Ends early while the pointer stays on one control, or stays on none, so setHovered() is
    // called only on a change, first on the old control and then on the new.
    if (hovered_.get() == s) return;
    if (Selectable* old = hovered_.get()) old->setHovered(false);
    hovered_.reset(s);
    if (s) s->setHovered(true);
}

}  // namespace zy
