/*
 * Feeds keys, buttons, touches, pointer positions and axes to Input between frames and checks what
 * the next frame shows of them. What is fed waits until a frame begins, so the tests keep to one
 * order: feed, run rt.frame, read. InputScene sets up a runtime with a probe component that can
 * read Input from inside the frame, while other tests read the same service after the frame
 * returns, when its values still stand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Input.h"

namespace zy {
namespace {

// Reads the input from inside each frame, as game code does.
class InputProbe : public Component {
public:
    // May stay empty: frameUpdate checks it first, so scenes that read Input only after the frame
    // need not set it.
    std::function<void(const Input&)> read;
    void frameUpdate() override {
        if (read) read(runtime().use<Input>());
    }
};

struct InputScene {
    Runtime rt;
    InputProbe* probe = nullptr;
    InputScene() {
        // Creates a first service before setService swaps in another, so that the frame hooks of
        // both are present.
        rt.use<Input>();
        // A driver replacing the service leaves two hooks: each frame must still begin once.
        rt.setService<Input>(Input::makeDefault());
        installInput(rt);
        // The world owns the probe; this pointer is good only while the scene stands.
        rt.world().buildScene("T", [&](World& w) { probe = w.create("Probe")->add<InputProbe>(); });
    }
    Input& input() { return rt.use<Input>(); }
};

TEST(UiInput, AnEventFedBetweenFramesCountsForExactlyTheNextFrame) {
    // Puts three kinds of control behind the same calls, so that one script of presses and
    // releases runs against each of them.
    struct Control {
        const char* name;
        std::function<void(Input&)> press, release;
        std::function<bool(const Input&)> down, held, up;
    };
    const Control controls[] = {
        {"Submit button", [](Input& i) { i.pressButton("Submit"); }, [](Input& i) { i.releaseButton("Submit"); },
         [](const Input& i) { return i.buttonDown("Submit"); }, [](const Input& i) { return i.buttonHeld("Submit"); },
         [](const Input& i) { return i.buttonUp("Submit"); }},
        {"escape key", [](Input& i) { i.pressKey(Input::kEscape); }, [](Input& i) { i.releaseKey(Input::kEscape); },
         [](const Input& i) { return i.keyDown(27); }, [](const Input& i) { return i.keyHeld(27); },
         [](const Input& i) { return i.keyUp(27); }},
        {"primary mouse button", [](Input& i) { i.pressMouse(0); }, [](Input& i) { i.releaseMouse(0); },
         [](const Input& i) { return i.mouseButtonDown(0); }, [](const Input& i) { return i.mouseButtonHeld(0); },
         [](const Input& i) { return i.mouseButtonUp(0); }},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        InputScene s;
        std::string seen;  // per frame: D down, H held, U up, - nothing
        // Set before the first frame, or the leading "-" would be missing from the trace. It holds
        // references to seen and c, which outlive the frames run below.
        s.probe->read = [&](const Input& in) {
            std::string f = std::string(c.down(in) ? "D" : "") + (c.held(in) ? "H" : "") + (c.up(in) ? "U" : "");
            seen += (f.empty() ? "-" : f) + " ";
        };
        s.rt.frame(1 / 60.f);
        c.press(s.input());
        EXPECT_FALSE(c.down(s.input())) << "nothing shows before the frame begins";
        s.rt.frame(1 / 60.f);
        c.press(s.input());  // held already: no second press
        s.rt.frame(1 / 60.f);
        s.rt.frame(1 / 60.f);
        c.release(s.input());
        s.rt.frame(1 / 60.f);
        s.rt.frame(1 / 60.f);
        // Both changes arrive before one frame begins. Neither may be lost, yet the control is
        // already up again, so that frame shows D and U without H.
        c.press(s.input());
        c.release(s.input());  // a tap within one frame
        s.rt.frame(1 / 60.f);
        s.rt.frame(1 / 60.f);
        // Eight frames: idle, pressed, held through the repeated press, held, released, idle,
        // tapped, idle. A repeated press that counted would turn the third entry into DH.
        EXPECT_EQ(seen, "- DH H H U - DU - ");
    }
}

// No setService or installInput here: asking the runtime for Input must be enough to have it begin
// with the frames.
TEST(UiInput, ReachedOnlyThroughTheRuntimeItStillBeginsEveryFrame) {
    Runtime rt;
    rt.use<Input>().pressKey(Input::kEscape);
    rt.frame(1 / 60.f);
    EXPECT_TRUE(rt.use<Input>().keyDown(Input::kEscape));
    rt.use<Input>().releaseKey(Input::kEscape);
    rt.frame(1 / 60.f);
    EXPECT_TRUE(rt.use<Input>().keyUp(Input::kEscape));
    EXPECT_FALSE(rt.use<Input>().keyDown(Input::kEscape));
    // With nothing new fed, the release must be gone after one frame.
    rt.frame(1 / 60.f);
    EXPECT_FALSE(rt.use<Input>().keyUp(Input::kEscape));
}

TEST(UiInput, TouchCountIsOneAtMostWithoutMultiTouch) {
    // Without multi-touch the count is capped, so 3 reads as 1 while 0 stays 0. With it 3 passes
    // through, and a negative count reads as 0.
    const struct {
        bool multi;
        int fed, seen;
    } cases[] = {{false, 3, 1}, {false, 1, 1}, {false, 0, 0}, {true, 3, 3}, {true, -2, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.multi << " " << c.fed);
        InputScene s;
        s.input().multiTouchEnabled = c.multi;
        s.input().setTouchCount(c.fed);
        s.rt.frame(1 / 60.f);
        EXPECT_EQ(s.input().touchCount(), c.seen);
    }
}

TEST(UiInput, AxesKeepTheirValueAndMouseAxesAreThisFramesMovement) {
    InputScene s;
    Input& in = s.input();
    in.setPointer({100, 100});
    // Small enough to fall in the dead zone: axisRaw still reports it, axis turns it into 0.
    in.setAxis("Horizontal", 0.1f);
    in.setAxis("Vertical", -1);
    s.rt.frame(1 / 60.f);
    EXPECT_FLOAT_EQ(in.axisRaw("Horizontal"), 0.1f);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0) << "within the dead zone";
    EXPECT_FLOAT_EQ(in.axis("Vertical"), -1);
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0) << "the first position is no movement";

    in.setAxis("Horizontal", 0.6f);
    in.setPointer({130, 90});
    // Two moves before one frame add up: from 100, 100 to 150, 80 is 50 across and -20 down,
    // whatever point lies between.
    in.setPointer({150, 80});
    s.rt.frame(1 / 60.f);
    EXPECT_GT(in.axis("Horizontal"), 0);
    EXPECT_LT(in.axis("Horizontal"), 0.6f) << "rescaled past the dead zone";
    EXPECT_FLOAT_EQ(in.axis("Vertical"), -1) << "an axis keeps its value until fed again";
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 50);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -20);
    EXPECT_EQ(in.pointer(), (Vec2{150, 80}));

    // No pointer event was fed, so the movement falls back to 0 while the position stays.
    s.rt.frame(1 / 60.f);
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), 0);
    EXPECT_EQ(in.pointer(), (Vec2{150, 80}));
}

TEST(UiInput, AnUnknownAxisReadsZeroAndIsReportedOnce) {
    LogCapture log;
    InputScene s;
    // The misspelt name is deliberate. Three reads must give one error, or a game reading an axis
    // in every frame would flood the log.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.input().axis("Horizonal"), 0);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("Horizonal"));
    EXPECT_EQ(s.input().axis("Horizontal"), 0);
    EXPECT_EQ(log.count(LogLevel::Error), 1) << "a known axis never fed is simply 0";
}

}  // namespace
}  // namespace zy
