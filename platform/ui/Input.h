#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace zy {

class Runtime;

// One input event as it enters the queue. Backends translate device events into these, scripts feed
// them by command, and a recording keeps them.
struct InputEvent {
    enum class Kind : uint8_t {
        Axis, ButtonDown, ButtonUp, KeyDown, KeyUp, PointerMove, PointerDown, PointerUp, Touches, Navigate, Select
    };
    Kind kind = Kind::Axis;
    std::string name;  // Axis, ButtonDown, ButtonUp: the name; Select: the object's path
    int code = 0;  // KeyDown, KeyUp: the key code; PointerDown, PointerUp: the mouse button (0 primary); Touches
    float value = 0;  // Axis
    Vec2 point{};  // PointerMove and a placed PointerDown: reference pixels, y up; Navigate: the direction
    bool placed = false;  // PointerDown: it went down at `point` rather than where the pointer was
};

// Watches the queue, for recordings: every event as it is fed, and every frame that takes the queue.
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void queued(const InputEvent& e) = 0;
    virtual void polled() = 0;
};

// The input state game code reads, and the one queue every driver feeds: the desktop backend,
// headless scripts and replays alike.
//
// Frame semantics: the feed methods only queue an event, at any time. beginFrame(), which the
// runtime runs in its input phase at the start of every frame, first clears the
// this-frame flags (down / up) and the mouse deltas, then applies the queued events in order. So an
// event fed between frames is "down" (or "up") for exactly the next frame, and held state changes at
// that frame's start. A press and a release queued together show both down and up for one frame.
//
// In a runtime the same step routes the events: a primary press clicks what is under the pointer
// (PointerRouting), a move drags and hovers, Navigate and Select move the UI selection, and a
// "Submit" press clicks the selected button.
class Input {
public:
    static std::shared_ptr<Input> makeDefault();
    // Hooks beginFrame() into the runtime, so that Runtime::use<Input>() alone works.
    void installedIn(Runtime& runtime);

    static constexpr int kEscape = 27;  // also the back key of phones
    // Stick values nearer zero than this read as 0 through axis(); axisRaw() keeps them.
    static constexpr float kDeadZone = 0.19f;

    // ---- read side ----
    // "Horizontal", "Vertical" (-1..1, dead zone applied), "Mouse X", "Mouse Y" (pointer movement this
    // frame in reference pixels). Any other name that was fed reads too; an unknown one logs once, 0.
    float axis(std::string_view name) const;
    float axisRaw(std::string_view name) const;
    // Named buttons such as "Submit" and "Cancel".
    bool buttonDown(std::string_view name) const;  // pressed this frame
    bool buttonHeld(std::string_view name) const;
    bool buttonUp(std::string_view name) const;  // released this frame
    bool keyDown(int keyCode) const;
    bool keyHeld(int keyCode) const;
    bool keyUp(int keyCode) const;
    // 0 = primary.
    bool mouseButtonDown(int button) const;
    bool mouseButtonHeld(int button) const;
    bool mouseButtonUp(int button) const;
    // Reference pixels, y up.
    Vec2 pointer() const { return pointer_; }
    // At most 1 unless multiTouchEnabled.
    int touchCount() const;
    bool multiTouchEnabled = false;

    // ---- feed side: queued until the next beginFrame() ----
    void setAxis(std::string_view name, float v);  // on "Mouse X" / "Mouse Y": adds to the movement
    void pressButton(std::string_view name);
    void releaseButton(std::string_view name);
    void pressKey(int code);
    void releaseKey(int code);
    void setPointer(Vec2 p);
    void pressMouse(int button);  // where the pointer is
    void pressPointer(Vec2 at);  // the primary button, going down at `at`
    void releaseMouse(int button);
    void setTouchCount(int n);
    void navigate(Vec2 direction);  // keyboard or gamepad: the selection moves that way
    void select(std::string_view path);  // the selection moves to the active object at path
    void feed(InputEvent e);

    // Not owned; null stops watching.
    void setObserver(InputObserver* observer) { observer_ = observer; }

    // For a driver without a runtime hook; with installInput() the runtime calls it.
    void beginFrame();

private:
    friend void installInput(Runtime& runtime);
    struct State {
        bool held = false, down = false, up = false;
    };
    template <class Map, class Key>
    static const State* find(const Map& m, const Key& k);
    static void press(State& s);
    static void release(State& s);
    bool knownAxis(std::string_view name) const;
    void movePointer(Vec2 p);
    void route(const InputEvent& e);

    std::vector<InputEvent> queue_;
    std::map<std::string, State, std::less<>> buttons_;
    std::map<int, State> keys_, mouse_;
    std::map<std::string, float, std::less<>> axes_;
    mutable std::set<std::string, std::less<>> reportedAxes_;
    Vec2 pointer_{}, mouseDelta_{};
    bool pointerKnown_ = false;
    int touches_ = 0;
    InputObserver* observer_ = nullptr;
    void hookInto(Runtime& runtime);
    Runtime* hookedTo_ = nullptr;
    uint64_t lastPolledFrame_ = UINT64_MAX;
};

// Makes sure the runtime has an Input and that it begins every frame in the input phase (once per
// frame, however often this is called). For drivers that install their own Input or that make one
// while another runtime is current.
void installInput(Runtime& runtime);

}  // namespace zy
