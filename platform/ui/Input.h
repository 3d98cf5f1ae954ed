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

// The input state game code reads, fed by the desktop backend and by headless scripts.
//
// Frame semantics: the feed methods only queue an event, at any time. beginFrame(), which the
// runtime runs in its input phase at the start of every frame, first clears the
// this-frame flags (down / up) and the mouse deltas, then applies the queued events in order. So an
// event fed between frames is "down" (or "up") for exactly the next frame, and held state changes at
// that frame's start. A press and a release queued together show both down and up for one frame.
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
    void pressMouse(int button);
    void releaseMouse(int button);
    void setTouchCount(int n);

    // For a driver without a runtime hook; with installInput() the runtime calls it.
    void beginFrame();

private:
    friend void installInput(Runtime& runtime);
    struct Event {
        enum class Kind { Axis, ButtonPress, ButtonRelease, KeyPress, KeyRelease, Pointer, MousePress, MouseRelease, Touches };
        Kind kind;
        std::string name;
        int code = 0;
        float value = 0;
        Vec2 point{};
    };
    struct State {
        bool held = false, down = false, up = false;
    };
    template <class Map, class Key>
    static const State* find(const Map& m, const Key& k);
    static void press(State& s);
    static void release(State& s);
    bool knownAxis(std::string_view name) const;

    std::vector<Event> queue_;
    std::map<std::string, State, std::less<>> buttons_;
    std::map<int, State> keys_, mouse_;
    std::map<std::string, float, std::less<>> axes_;
    mutable std::set<std::string, std::less<>> reportedAxes_;
    Vec2 pointer_{}, mouseDelta_{};
    bool pointerKnown_ = false;
    int touches_ = 0;
    void hookInto(Runtime& runtime);
    const Runtime* hookedTo_ = nullptr;
    uint64_t lastPolledFrame_ = UINT64_MAX;
};

// Makes sure the runtime has an Input and that it begins every frame in the input phase (once per
// frame, however often this is called). For drivers that install their own Input or that make one
// while another runtime is current.
void installInput(Runtime& runtime);

}  // namespace zy
