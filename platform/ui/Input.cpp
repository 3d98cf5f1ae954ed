/*
 * Collects input events in a queue and turns them into readable state once per frame. Feed methods
 * build an event and append it; beginFrame() clears the one-frame flags, takes the whole queue and
 * applies it in order. Each event is routed to the UI services right after its state change, so
 * routing sees the pointer and buttons as they were at that event. Without a hooked runtime the
 * state still updates but nothing is routed.
 */
#include "platform/ui/Input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {
bool isMouseAxis(std::string_view name) { return name == "Mouse X" || name == "Mouse Y"; }
}  // namespace

std::shared_ptr<Input> Input::makeDefault() { return std::make_shared<Input>(); }

// Skips an Input already hooked to this runtime, so installing it again adds no second hook.
void Input::installedIn(Runtime& runtime) {
    if (hookedTo_ != &runtime) hookInto(runtime);
}

// Looks up without inserting, which keeps the readers const. A key or button that was never fed
// gives null, and callers report that as not pressed.
template <class Map, class Key>
const Input::State* Input::find(const Map& m, const Key& k) {
    auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
}

// Leaves `up` alone: a held key released and pressed again within one frame ends with up, down and
// held all true.
void Input::press(State& s) {
    if (!s.held) s.down = true;  // a held key repeating is not a new press
    s.held = true;
}

// A release without a press before it sets nothing, so a stray one never reads as "up".
void Input::release(State& s) {
    if (s.held) s.up = true;
    s.held = false;
}

// "Horizontal" and "Vertical" count as known before anything has fed them, so reading them early
// gives 0 without an error.
bool Input::knownAxis(std::string_view name) const {
    return name == "Horizontal" || name == "Vertical" || isMouseAxis(name) || axes_.find(name) != axes_.end();
}

float Input::axisRaw(std::string_view name) const {
    if (name == "Mouse X") return mouseDelta_.x;
    if (name == "Mouse Y") return mouseDelta_.y;
    auto it = axes_.find(name);
    if (it != axes_.end()) return it->second;
    // insert().second is true only the first time, which limits the error to one per name even
    // when game code asks every frame.
    if (!knownAxis(name) && reportedAxes_.insert(std::string(name)).second)
        Log::error("no input axis named '" + std::string(name) + "'; it reads as 0");
    return 0;
}

float Input::axis(std::string_view name) const {
    float v = axisRaw(name);
    // Mouse movement is a distance, not a stick position: it skips both the dead zone and the cap
    // at 1.
    if (isMouseAxis(name)) return v;
    float mag = std::fabs(v);
    // For example 0.1 reads as 0, while -0.595 becomes (0.595 - 0.19) / 0.81 = 0.5 and returns as
    // -0.5.
    if (!(mag > kDeadZone)) return 0;
    // Rescaled so that the value still starts at 0 just past the dead zone.
    float out = std::min(1.0f, (mag - kDeadZone) / (1 - kDeadZone));
    return v < 0 ? -out : out;
}

bool Input::buttonDown(std::string_view name) const {
    auto* s = find(buttons_, name);
    return s && s->down;
}
bool Input::buttonHeld(std::string_view name) const {
    auto* s = find(buttons_, name);
    return s && s->held;
}
bool Input::buttonUp(std::string_view name) const {
    auto* s = find(buttons_, name);
    return s && s->up;
}
bool Input::keyDown(int code) const {
    auto* s = find(keys_, code);
    return s && s->down;
}
bool Input::keyHeld(int code) const {
    auto* s = find(keys_, code);
    return s && s->held;
}
bool Input::keyUp(int code) const {
    auto* s = find(keys_, code);
    return s && s->up;
}
bool Input::mouseButtonDown(int b) const {
    auto* s = find(mouse_, b);
    return s && s->down;
}
bool Input::mouseButtonHeld(int b) const {
    auto* s = find(mouse_, b);
    return s && s->held;
}
bool Input::mouseButtonUp(int b) const {
    auto* s = find(mouse_, b);
    return s && s->up;
}

// The full count stays stored and is capped on reading, so changing multiTouchEnabled takes effect
// at once.
int Input::touchCount() const { return multiTouchEnabled ? touches_ : std::min(touches_, 1); }

void Input::feed(InputEvent e) {
    // The observer must see the event before the move below, which takes its name away.
    if (observer_) observer_->queued(e);
    queue_.push_back(std::move(e));
}

void Input::setAxis(std::string_view name, float v) {
    InputEvent e{InputEvent::Kind::Axis, std::string(name)};
    e.value = v;
    feed(std::move(e));
}
void Input::pressButton(std::string_view name) { feed({InputEvent::Kind::ButtonDown, std::string(name)}); }
void Input::releaseButton(std::string_view name) { feed({InputEvent::Kind::ButtonUp, std::string(name)}); }
void Input::pressKey(int code) { feed({InputEvent::Kind::KeyDown, {}, code}); }
void Input::releaseKey(int code) { feed({InputEvent::Kind::KeyUp, {}, code}); }
void Input::setPointer(Vec2 p) { feed({InputEvent::Kind::PointerMove, {}, 0, 0, p}); }
void Input::pressMouse(int b) { feed({InputEvent::Kind::PointerDown, {}, b}); }
// `placed` makes beginFrame() move the pointer to `at` before it applies the press.
void Input::pressPointer(Vec2 at) { feed({InputEvent::Kind::PointerDown, {}, 0, 0, at, true}); }
void Input::releaseMouse(int b) { feed({InputEvent::Kind::PointerUp, {}, b}); }
void Input::setTouchCount(int n) { feed({InputEvent::Kind::Touches, {}, std::max(0, n)}); }
void Input::navigate(Vec2 direction) { feed({InputEvent::Kind::Navigate, {}, 0, 0, direction}); }
void Input::select(std::string_view path) { feed({InputEvent::Kind::Select, std::string(path)}); }

void Input::movePointer(Vec2 p) {
    // The first known position adds no movement: a first move to (300, 200) is not a jump from the
    // origin. Later moves add up, so several in one frame give their total.
    if (pointerKnown_) mouseDelta_ = mouseDelta_ + (p - pointer_);
    pointer_ = p;
    pointerKnown_ = true;
}

void Input::beginFrame() {
    // Told before the queue is taken, so the events an observer saw since the last polled() are
    // the ones this frame applies.
    if (observer_) observer_->polled();
    for (auto* m : {&keys_, &mouse_})
        for (auto& [k, s] : *m) s.down = s.up = false;
    for (auto& [k, s] : buttons_) s.down = s.up = false;
    mouseDelta_ = {};

    // Swapped out first: nothing fed while applying can land in this frame by accident.
    std::vector<InputEvent> events;
    events.swap(queue_);
    for (const InputEvent& e : events) {
        switch (e.kind) {
            // Mouse axes add up within the frame; other axes keep the last value fed, and persist
            // until fed again. NaN is stored as 0 there.
            case InputEvent::Kind::Axis:
                if (e.name == "Mouse X") mouseDelta_.x += e.value;
                else if (e.name == "Mouse Y") mouseDelta_.y += e.value;
                else axes_[e.name] = std::isnan(e.value) ? 0 : e.value;
                break;
            case InputEvent::Kind::ButtonDown: press(buttons_[e.name]); break;
            case InputEvent::Kind::ButtonUp: release(buttons_[e.name]); break;
            case InputEvent::Kind::KeyDown: press(keys_[e.code]); break;
            case InputEvent::Kind::KeyUp: release(keys_[e.code]); break;
            case InputEvent::Kind::PointerDown:
                // The move comes first so that the routed press lands on its own point, not on the
                // previous one.
                if (e.placed) movePointer(e.point);
                press(mouse_[e.code]);
                break;
            case InputEvent::Kind::PointerUp: release(mouse_[e.code]); break;
            case InputEvent::Kind::PointerMove: movePointer(e.point); break;
            case InputEvent::Kind::Touches: touches_ = e.code; break;
            // These change no state here; they act only through route().
            case InputEvent::Kind::Navigate:
            case InputEvent::Kind::Select: break;
        }
        if (hookedTo_) route(e);
    }
    // Reuses the buffer's capacity for the next frame's events.
    events.clear();
    // Events fed while applying are already in queue_; swapping then would lose them, so the
    // buffer is handed back only when there are none.
    if (queue_.empty()) queue_.swap(events);
}

// Expects the event to be applied already: it reads pointer_ and the held state rather than the
// event's own point. Pointer and touch input hides the selection focus, keys and navigation show
// it.
void Input::route(const InputEvent& e) {
    Runtime& rt = *hookedTo_;
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
            rt.use<UiSelection>().showFocus(false);
            // A press before the pointer was ever placed has nothing to land on.
            if (e.code == 0 && pointerKnown_) rt.use<PointerRouting>().down(pointer_);
            break;
        case InputEvent::Kind::PointerUp:
            // Only the primary button has a press or drag to end.
            if (e.code == 0) rt.use<PointerRouting>().up();
            break;
        case InputEvent::Kind::PointerMove: rt.use<PointerRouting>().moved(pointer_, mouseButtonHeld(0)); break;
        case InputEvent::Kind::Navigate:
            rt.use<UiSelection>().showFocus(true);
            rt.use<UiSelection>().move(e.point);
            break;
        case InputEvent::Kind::Touches:
            // Lifting the last finger feeds 0 and leaves the focus as it was.
            if (e.code > 0) rt.use<UiSelection>().showFocus(false);
            break;
        case InputEvent::Kind::KeyDown: rt.use<UiSelection>().showFocus(true); break;
        case InputEvent::Kind::Axis:
            // A stick coming back to rest feeds 0, which must not bring the focus up.
            if ((e.name == "Horizontal" || e.name == "Vertical") && e.value != 0) rt.use<UiSelection>().showFocus(true);
            break;
        case InputEvent::Kind::Select:
            rt.use<UiSelection>().showFocus(true);
            // Indexed like every script path ("Card(Clone)[2]").
            if (SceneObject* o = rt.world().eachAtPath(e.name, World::PathLookup{true, true, false},
                                                       [](SceneObject&) { return true; }))
                rt.use<UiSelection>().select(o);
            else Log::warning("no active object '" + e.name + "' to select");
            break;
        case InputEvent::Kind::ButtonDown:
            rt.use<UiSelection>().showFocus(true);
            // Enter, Space and a gamepad's A all press Submit: the selected button takes it.
            if (e.name == "Submit") rt.use<UiSelection>().submit();
            break;
        // Button and key releases have no effect on the UI.
        default: break;
    }
}

void Input::hookInto(Runtime& runtime) {
    hookedTo_ = &runtime;
    Runtime* rt = &runtime;
    runtime.addHook(Runtime::Phase::PollInput, [rt] {
        // Looked up on each run instead of capturing `this`, so the hook never keeps a pointer to
        // an Input that has since been replaced.
        Input* in = rt->service<Input>();
        // A replaced service brings a hook of its own: one beginFrame per frame whatever the count.
        if (!in || in->lastPolledFrame_ == rt->clock().frameCount()) return;
        // Starts at UINT64_MAX, so frame 0 does not pass for one already polled.
        in->lastPolledFrame_ = rt->clock().frameCount();
        in->beginFrame();
    });
}

void installInput(Runtime& runtime) {
    Input& input = runtime.use<Input>();
    // use() may have hooked the Input through installedIn() already; this covers one that is
    // hooked elsewhere or not at all.
    if (input.hookedTo_ != &runtime) input.hookInto(runtime);
}

}  // namespace zy
