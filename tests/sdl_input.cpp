/*
 * Feeds hand-made SDL events to SdlInput and checks what the game sees through Input, UiSelection
 * and button clicks. Events go in through handle(), and a call to frame() then lets the game act
 * on them, so the tests alternate the two; where several events come before one frame, that order
 * is part of what is tested. The last test also attaches a ScriptRecorder to Input and compares
 * its whole text, which fixes the order of events and frames as well as their values.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/ScriptRecorder.h"

#include "platform/backends/sdl/SdlInput.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {

// The event is zeroed first, so fields not set here, such as key modifiers, read as none. A held
// key is a further key-down with repeat set, not a different event type.
SDL_Event keyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event mouseButton(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// A button centred at `at` (reference pixels) that counts its clicks.
Button* addButton(World& w, const char* name, Vec2 at, int& clicks) {
    SceneObject* o = w.create(name);
    Transform& t = o->transform();
    t.setHasRect(true);
    // With both anchors at the same corner, the position does not depend on the parent's size and
    // the size delta is the button's full size.
    t.setAnchors({0, 0}, {0, 0});
    t.setAnchoredPosition(at);
    t.setSizeDelta({160, 80});
    o->add<Image>();
    Button* b = o->add<Button>();
    // The counter is captured by reference, so it must still exist whenever the button can be
    // clicked.
    b->addListener([&clicks] { ++clicks; });
    return b;
}

TEST(SdlInputKeys, KeysBecomeAxesNamedButtonsAndKeyCodes) {
    struct Case {
        const char* name;
        SDL_Keycode key;
        float horizontal, vertical;
        const char* button;  // pressed and released with the key, or null
        int code;  // key code seen by the game, or 0
    };
    const Case cases[] = {
        {"left arrow", SDLK_LEFT, -1, 0, nullptr, 0},
        {"right arrow", SDLK_RIGHT, 1, 0, nullptr, 0},
        {"up arrow", SDLK_UP, 0, 1, nullptr, 0},
        {"down arrow", SDLK_DOWN, 0, -1, nullptr, 0},
        {"A", SDLK_a, -1, 0, nullptr, 'a'},
        {"D", SDLK_d, 1, 0, nullptr, 'd'},
        {"W", SDLK_w, 0, 1, nullptr, 'w'},
        {"S", SDLK_s, 0, -1, nullptr, 's'},
        {"Enter", SDLK_RETURN, 0, 0, "Submit", 13},
        {"Space", SDLK_SPACE, 0, 0, "Submit", 32},
        {"Escape", SDLK_ESCAPE, 0, 0, "Cancel", Input::kEscape},
        {"another letter", SDLK_q, 0, 0, nullptr, 'q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Runtime for each row, so no key or axis state carries over from the row before.
        Runtime rt;
        SdlInput in(rt);
        Input& input = rt.use<Input>();

        in.handle(keyEvent(c.key, true));
        rt.frame(1 / 60.f);
        EXPECT_EQ(input.axisRaw("Horizontal"), c.horizontal);
        EXPECT_EQ(input.axisRaw("Vertical"), c.vertical);
        // A null button or zero code makes the check pass unasked: the arrow rows test the axes
        // alone, while Enter tests both "Submit" and code 13.
        EXPECT_TRUE(!c.button || input.buttonDown(c.button));
        EXPECT_TRUE(!c.code || input.keyDown(c.code));

        // Held keys repeat; the game sees one press.
        in.handle(keyEvent(c.key, true, true));
        rt.frame(1 / 60.f);
        EXPECT_TRUE(!c.button || !input.buttonDown(c.button));
        EXPECT_TRUE(!c.button || input.buttonHeld(c.button));
        EXPECT_TRUE(!c.code || !input.keyDown(c.code));

        in.handle(keyEvent(c.key, false));
        rt.frame(1 / 60.f);
        EXPECT_EQ(input.axisRaw("Horizontal"), 0);
        EXPECT_EQ(input.axisRaw("Vertical"), 0);
        EXPECT_TRUE(!c.button || input.buttonUp(c.button));
        EXPECT_TRUE(!c.code || input.keyUp(c.code));
    }
}

TEST(SdlInputKeys, OppositeKeysCancelAndTheOtherKeyStillCounts) {
    Runtime rt;
    SdlInput in(rt);
    Input& input = rt.use<Input>();
    in.handle(keyEvent(SDLK_LEFT, true));
    in.handle(keyEvent(SDLK_RIGHT, true));
    rt.frame(1 / 60.f);
    EXPECT_EQ(input.axisRaw("Horizontal"), 0);
    // Left and right together gave -1 + 1 = 0. Letting go of left must leave right's 1, so each
    // held key has to be tracked, not just the latest one.
    in.handle(keyEvent(SDLK_LEFT, false));
    rt.frame(1 / 60.f);
    EXPECT_EQ(input.axisRaw("Horizontal"), 1);
}

TEST(SdlInputSelection, ArrowsMoveOncePerPressAndEnterPressesTheSelection) {
    Runtime rt;
    int leftClicks = 0, rightClicks = 0;
    Button *left = nullptr, *right = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        left = addButton(w, "Left", {200, 600}, leftClicks);
        right = addButton(w, "Right", {500, 600}, rightClicks);
    });
    rt.frame(1 / 60.f);
    SdlInput in(rt);
    UiSelection& sel = rt.use<UiSelection>();

    // Each move and press acts in the next frame, as a script's would.
    in.handle(keyEvent(SDLK_RETURN, true));
    // Press and release both arrive before the frame, so a tap shorter than a frame is covered
    // too.
    in.handle(keyEvent(SDLK_RETURN, false));
    rt.frame(1 / 60.f);
    EXPECT_EQ(leftClicks + rightClicks, 0) << "nothing selected, nothing pressed";

    in.handle(keyEvent(SDLK_RIGHT, true));
    rt.frame(1 / 60.f);
    EXPECT_EQ(sel.selected(), &left->object()) << "the first move enters the controls";
    in.handle(keyEvent(SDLK_RIGHT, true, true));
    rt.frame(1 / 60.f);
    EXPECT_EQ(sel.selected(), &left->object()) << "a repeat is not a new move";
    // The release and the new press reach the same frame. D must still count as a second move,
    // from Left to Right, though no frame ran with both keys up.
    in.handle(keyEvent(SDLK_RIGHT, false));
    in.handle(keyEvent(SDLK_d, true));
    rt.frame(1 / 60.f);
    EXPECT_EQ(sel.selected(), &right->object());
    in.handle(keyEvent(SDLK_d, false));

    in.handle(keyEvent(SDLK_SPACE, true));
    rt.frame(1 / 60.f);
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(leftClicks, 0);
}

TEST(SdlInputPointer, ClicksAndMovesArriveInReferencePixelsAndAreRecorded) {
    Runtime rt;
    int clicks = 0;
    rt.world().buildScene("T", [&](World& w) { addButton(w, "Play", {360, 640}, clicks); });
    rt.frame(1 / 60.f);
    SdlInput in(rt);
    std::ostringstream recorded;
    ScriptRecorder recorder(recorded);
    rt.use<Input>().setObserver(&recorder);
    // A 360×640 window: half the reference size, so window points double.
    in.setMapping(Letterbox::fit({720, 1280}, 360, 640), 1, {360, 640});
    Input& input = rt.use<Input>();

    // The first motion only sets a known starting point. Window (100, 100) doubles to 200, 200 and
    // y is flipped from 1280, giving (200, 1080); the next gives (220, 1090), hence the deltas 20
    // and 10.
    in.handle(mouseMotion(100, 100));
    rt.frame(1 / 60.f);
    in.handle(mouseMotion(110, 95));
    rt.frame(1 / 60.f);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 20);
    EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 10) << "y grows upwards";

    in.handle(mouseButton(10, 10, true));  // far from the button
    in.handle(mouseButton(10, 10, false));
    EXPECT_EQ(clicks, 0);
    // The window's middle maps to (360, 640), the button's centre. The count is 1 before the
    // release is sent, so the press alone makes the click, and the earlier press at (20, 1260)
    // added nothing even once a frame had run.
    in.handle(mouseButton(180, 320, true));
    rt.frame(1 / 60.f);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(input.mouseButtonDown(0));
    EXPECT_EQ(input.pointer(), (Vec2{360, 640}));
    in.handle(mouseButton(180, 320, false));
    // Escape is recorded twice over, as the named button "Cancel" and as key code 27, with the
    // button first. No frame follows, so the text ends without a "frames" line.
    in.handle(keyEvent(SDLK_ESCAPE, true));
    in.handle(keyEvent(SDLK_ESCAPE, false));

    recorder.finish();
    // The recorder is declared after the Runtime and is destroyed before it, so Input must let go
    // of the pointer first.
    rt.use<Input>().setObserver(nullptr);
    EXPECT_EQ(recorded.str(),
              "pointer 200 1080\nframes 1\npointer 220 1090\nframes 1\n"
              "mouse-down 20 1260\nmouse-up\nmouse-down 360 640\nframes 1\nmouse-up\n"
              "press Cancel\nkey-press 27\nrelease Cancel\nkey-release 27\n");
}

}  // namespace
}  // namespace zy
