/*
 * Runs shell UI components inside a live Runtime and checks what they leave in the selection, in
 * renderer colours and in the ring's rectangle. The fixtures build their scenes in code and keep
 * raw pointers to the objects they need, replacing those pointers on a rebuild. The tests then
 * alternate between changing state and calling rt.frame. An expectation with no frame before it
 * checks an effect that must happen inside the call itself, while the others count exact frames,
 * so adding or removing a frame changes what is tested.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/media/AnimationClip.h"
#include "platform/services/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiSelection.h"
#include "shell/BrainAnimateColors.h"
#include "shell/BrainAnimateUI.h"
#include "shell/FocusRing.h"
#include "shell/SelectButton.h"

namespace zy {
namespace {

constexpr float kFrame = 1 / 60.f;

// ---- selection ----

class ShellSelectButton : public ::testing::Test {
protected:
    // The component is created by its registered name, so one test body can cover several modes.
    // The result of Registry::find is dereferenced directly, so the name must be registered.
    SelectButton* build(const std::string& type, bool forceSelect) {
        SelectButton* s = nullptr;
        rt.world().buildScene("Game", [&](World& w) {
            gameButton = w.create("Card");
            gameButton->add<Button>();
            panel = w.create("PausePanel");
            resume = w.create("Resume", panel);
            resume->add<Button>();
            s = dynamic_cast<SelectButton*>(panel->add(*Registry::find(type)));
            s->selectedButton.reset(resume);
            s->forceSelect = forceSelect;
            // Hidden at the end of building, so that the test's own setActive(true) is the showing
            // whose effect it measures.
            panel->setActive(false);
        });
        return s;
    }
    UiSelection& selection() { return rt.use<UiSelection>(); }

    Runtime rt;
    SceneObject *gameButton = nullptr, *panel = nullptr, *resume = nullptr;
};

TEST_F(ShellSelectButton, ShowingAPanelSelectsItsButtonAndRevertGivesTheSelectionBack) {
    for (const char* type : {"DuoSelectButton", "JumbleSelectButton", "BrainSelectButton"}) {
        SCOPED_TRACE(type);
        SelectButton* s = build(type, false);
        ASSERT_NE(s, nullptr);
        rt.frame(kFrame);
        // Something must be selected before the panel shows, or there would be nothing to give
        // back.
        selection().select(gameButton);

        panel->setActive(true);
        // No frame runs after setActive, so both the new selection and the remembered one must be
        // set while the panel is being activated.
        EXPECT_EQ(selection().selected(), resume);
        EXPECT_EQ(s->previousButton.get(), gameButton);
        s->RevertSelection();
        EXPECT_EQ(selection().selected(), gameButton);

        // Showing it again refreshes the remembered selection.
        panel->setActive(false);
        selection().select(nullptr);
        panel->setActive(true);
        // A null selection is remembered as null. If the old gameButton were kept, the revert
        // below would select a button that the player had already left.
        EXPECT_EQ(s->previousButton.get(), nullptr);
        s->RevertSelection();
        EXPECT_EQ(selection().selected(), nullptr);
    }
}

TEST_F(ShellSelectButton, ForceSelectRestoresAClearedSelectionInTheNextFrame) {
    for (bool force : {true, false}) {
        SCOPED_TRACE(force);
        build("BrainSelectButton", force);
        panel->setActive(true);
        rt.frame(kFrame);
        selection().select(nullptr);
        rt.frame(kFrame);
        // With force on, one frame is enough to bring back the cleared selection; with force off
        // it stays null.
        EXPECT_EQ(selection().selected(), force ? resume : nullptr);
        // Another selection is left alone.
        selection().select(gameButton);
        rt.frame(kFrame);
        EXPECT_EQ(selection().selected(), gameButton);
    }
}

// ---- intro animation on the unscaled clock ----

std::shared_ptr<AnimationClip> fadeIn(float length) {
    auto c = std::make_shared<AnimationClip>();
    c->name = "FadeIn";
    c->length = length;
    // Alpha climbs from 0 to 1 over the clip, so a test can read the play position from the
    // picture: 0.25 s into a 0.5 s clip gives 0.5.
    c->curves.push_back(Curve{"", "alpha", {{0, 0}, {length, 1}}});
    return c;
}

class ShellAnimateUI : public ::testing::Test {
protected:
    BrainAnimateUI* build(bool withPlayer = true) {
        BrainAnimateUI* a = nullptr;
        rt.world().buildScene("Quiz", [&](World& w) {
            panel = w.create("Panel");
            image = panel->add<Image>();
            if (withPlayer) {
                auto* anim = panel->add<Animation>();
                anim->clip = clip;
                // The player must not start by itself, or the tests could not tell its playback
                // from that of BrainAnimateUI.
                anim->playAutomatically = false;
            }
            a = panel->add<BrainAnimateUI>();
            a->introAnimation = clip;
            panel->setActive(false);
        });
        return a;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kFrame);
    }

    Runtime rt;
    std::shared_ptr<AnimationClip> clip = fadeIn(0.5f);
    SceneObject* panel = nullptr;
    Image* image = nullptr;
};

TEST_F(ShellAnimateUI, PlaysToItsEndInRealTimeWhileTheGameIsPaused) {
    BrainAnimateUI* a = build();
    // Stops game time only. The intro has to advance by the real length of each frame, which the
    // last expectation confirms by finding the game clock still at 0.
    rt.clock().setTimeScale(0);
    frames(3);
    // A value the clip does not start with, so that reading 0 after the next frame proves the
    // starting pose was applied.
    image->color.a = 0.7f;
    panel->setActive(true);
    rt.frame(kFrame);
    EXPECT_FLOAT_EQ(image->color.a, 0);  // the first frame shows the start
    EXPECT_TRUE(a->isAnimating);
    frames(14);  // 15 frames: the pose of 14/60 s
    EXPECT_NEAR(image->color.a, 14 / 30.f, 1e-3f);
    // Counting on from the 15th frame, the 30th would show the pose of 29/60 s, an alpha of about
    // 0.97. Exactly 1 is expected, so finishing has to apply the final pose as well as clear
    // isAnimating.
    frames(15);  // 30 frames: 0.5 s
    EXPECT_FALSE(a->isAnimating);
    EXPECT_FLOAT_EQ(image->color.a, 1);
    frames(10);
    EXPECT_FLOAT_EQ(image->color.a, 1);
    EXPECT_EQ(rt.clock().time(), 0);
}

TEST_F(ShellAnimateUI, ShowingThePanelAgainRestartsTheIntro) {
    BrainAnimateUI* a = build();
    panel->setActive(true);
    // 40 frames are about 0.67 s, well past the end of the 0.5 s clip.
    frames(40);
    ASSERT_FALSE(a->isAnimating);
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_TRUE(a->isAnimating);
    // The time is back at 0 before any frame runs, so the restart belongs to the showing and not
    // to the next update.
    EXPECT_EQ(a->animationTime, 0);
    rt.frame(kFrame);
    EXPECT_FLOAT_EQ(image->color.a, 0);
    frames(10);
    EXPECT_NEAR(image->color.a, 10 / 30.f, 1e-3f);
}

TEST_F(ShellAnimateUI, WithoutAClipOrWithPlayOnEnabledOffNothingPlays) {
    BrainAnimateUI* a = build();
    // Has to be cleared before the panel shows, because showing it is what starts the intro.
    a->playOnEnabled = false;
    image->color.a = 0.7f;
    panel->setActive(true);
    frames(5);
    EXPECT_FALSE(a->isAnimating);
    EXPECT_FLOAT_EQ(image->color.a, 0.7f);

    // The Animation player still holds its own clip here. An explicit PlayAnimation must
    // nevertheless do nothing, since introAnimation decides whether there is anything to play.
    a->introAnimation.reset();
    a->PlayAnimation();
    frames(5);
    EXPECT_FALSE(a->isAnimating);
    EXPECT_FLOAT_EQ(image->color.a, 0.7f);
}

TEST_F(ShellAnimateUI, WithoutAnAnimationPlayerItLogsOnceAndSkips) {
    LogCapture log;
    BrainAnimateUI* a = build(false);
    panel->setActive(true);
    frames(3);
    // A second attempt after the one made by showing the panel. The error count must stay at 1
    // over both.
    a->PlayAnimation();
    frames(3);
    EXPECT_FALSE(a->isAnimating);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

// ---- colour cycling ----

const std::vector<Color> kColors{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
constexpr float kStep = 0.25f;  // exact in binary, so the counts land on whole frames

class ShellAnimateColors : public ::testing::Test {
protected:
    BrainAnimateColors* build(const std::vector<Color>& list) {
        BrainAnimateColors* c = nullptr;
        rt.world().buildScene("Menu", [&](World& w) {
            SceneObject* o = w.create("Title");
            mesh = o->add<TextMesh>();
            sprite = o->add<SpriteRenderer>();
            image = o->add<Image>();
            // Grey is not in kColors, so a renderer that was never written to cannot pass for one
            // that was.
            mesh->color = sprite->color = image->color = {0.5f, 0.5f, 0.5f, 1};
            c = o->add<BrainAnimateColors>();
            c->colorList = list;
        });
        return c;
    }
    std::vector<Color> colours() const { return {mesh->color, sprite->color, image->color}; }

    Runtime rt;
    TextMesh* mesh = nullptr;
    SpriteRenderer* sprite = nullptr;
    Image* image = nullptr;
};

TEST_F(ShellAnimateColors, TargetIndexAdvancesEveryChangeTimeAndLoopsOrStops) {
    struct Case {
        bool looping;
        std::vector<int> targets;
    };
    // Looping over three colours wraps from 2 to 0, giving 1, 2, 0, 1, 2. Without looping the
    // target reaches the last index, 2, and stays there. Frames 0, 5, 10, 15 and 20 supply the
    // five samples.
    for (const Case& c : {Case{true, {1, 2, 0, 1, 2}}, Case{false, {1, 2, 2, 2, 2}}}) {
        SCOPED_TRACE(c.looping);
        BrainAnimateColors* a = build(kColors);
        a->isLooping = c.looping;
        // With changeTime 1 and 0.25 s frames the target moves on the 1st frame, then every 5th.
        std::vector<int> seen;
        for (int frame = 0; frame < 21; ++frame) {
            rt.frame(kStep);
            if (frame % 5 == 0) seen.push_back(a->colorIndex);
        }
        EXPECT_EQ(seen, c.targets);
    }
}

TEST_F(ShellAnimateColors, StartsOnTheFirstColourAndFadesTowardTheTarget) {
    BrainAnimateColors* a = build(kColors);
    a->changeSpeed = 2;
    rt.clock().setTimeScale(0);
    rt.frame(kStep);  // start-up sets the start colour; no time passes
    for (const Color& c : colours()) EXPECT_EQ(c, kColors[0]);
    rt.clock().setTimeScale(1);
    rt.frame(kStep);  // factor 2 × 0.25 toward index 1
    // Halfway from red (1, 0, 0) to green (0, 1, 0) is (0.5, 0.5, 0), and all three renderers must
    // agree.
    for (const Color& c : colours()) {
        EXPECT_FLOAT_EQ(c.r, 0.5f);
        EXPECT_FLOAT_EQ(c.g, 0.5f);
        EXPECT_FLOAT_EQ(c.b, 0);
    }
    // 100 × 0.25 would be a factor of 25. Without the limit the colour would shoot far past the
    // target instead of landing on it.
    a->changeSpeed = 100;  // the factor stops at 1
    rt.frame(kStep);
    for (const Color& c : colours()) EXPECT_EQ(c, kColors[a->colorIndex]);
}

TEST_F(ShellAnimateColors, PausedWithRandomColourShowsAListColourEveryFrame) {
    // A fixed seed makes the 40 picks below the same in every run.
    rt.use<Random>().seed(3);
    BrainAnimateColors* a = build(kColors);
    a->randomColor = true;
    a->Pause(true);
    // The components go into a tuple because std::set needs an ordering for its elements.
    std::set<std::tuple<float, float, float, float>> shown;
    for (int i = 0; i < 40; ++i) {
        rt.frame(kFrame);
        Color c = image->color;
        EXPECT_TRUE(c == kColors[0] || c == kColors[1] || c == kColors[2]);
        EXPECT_EQ(mesh->color, c);
        shown.insert({c.r, c.g, c.b, c.a});
    }
    // Every list colour turned up, while the index stayed at 0: random display under pause does
    // not move the target.
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(a->colorIndex, 0);
}

TEST_F(ShellAnimateColors, AnEmptyListLeavesTheColoursAndABadIndexLogsOnce) {
    build({});
    for (int i = 0; i < 5; ++i) rt.frame(kStep);
    for (const Color& c : colours()) EXPECT_EQ(c, (Color{0.5f, 0.5f, 0.5f, 1}));

    // Capturing starts after the empty-list part, so only the bad index is counted.
    LogCapture log;
    BrainAnimateColors* a = build(kColors);
    a->isLooping = false;
    a->changeTime = 0;
    // Index 7 lies beyond the three colours. Five frames may log it only once, and the renderers
    // must keep the starting colour.
    a->colorIndex = 7;
    for (int i = 0; i < 5; ++i) rt.frame(kStep);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    for (const Color& c : colours()) EXPECT_EQ(c, kColors[0]);
}

}  // namespace
}  // namespace zy

namespace zy {
namespace {

// The ring sits around the selected control while keys are in use, and only then; a board's own
// cursor takes over while it shows on the selected control, not while it waits under a panel.
TEST(ShellFocusRing, RingsTheSelectedControlOnlyWhileTheFocusShows) {
    Runtime rt;
    SceneObject *button = nullptr, *ring = nullptr, *cursor = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* canvas = w.create("Canvas");
        canvas->transform().setHasRect(true);
        canvas->transform().setAnchors({0, 0}, {1, 1});
        canvas->transform().setSizeDelta({0, 0});
        button = w.create("Button", canvas);
        Transform& t = button->transform();
        t.setHasRect(true);
        // With anchors and pivot at the same corner, position and size give the rectangle
        // directly: x from 100 to 400, y from 200 to 300.
        t.setAnchors({0, 0}, {0, 0});
        t.setPivot({0, 0});
        t.setAnchoredPosition({100, 200});
        t.setSizeDelta({300, 100});
        button->add<Button>();
        cursor = w.create("Cursor", canvas);
        Transform& c = cursor->transform();
        c.setHasRect(true);
        c.setAnchors({0, 0}, {0, 0});
        c.setPivot({0, 0});
        // This rectangle lies inside the button's, from 110 to 390 and from 210 to 290, so the
        // cursor counts as being on the selected control.
        c.setAnchoredPosition({110, 210});
        c.setSizeDelta({280, 80});
        cursor->setActive(false);
        ring = w.create("Ring", canvas);
        ring->add<Image>();
        auto* f = ring->add<FocusRing>();
        f->margin = 10;
        f->boardCursor.reset(cursor);
    });
    UiSelection& sel = rt.use<UiSelection>();
    sel.select(button);
    Image* img = ring->get<Image>();
    rt.frame(1 / 60.f);
    // The button is selected already, so selection alone must not bring up the ring.
    EXPECT_FALSE(img->enabled()) << "no ring for a pointer player";

    sel.showFocus(true);
    rt.frame(1 / 60.f);
    ASSERT_TRUE(img->enabled());
    Rect r = ring->transform().worldRect();
    // The margin of 10 is added on each side: 100 - 10 = 90, 200 - 10 = 190, 300 + 20 = 320 and
    // 100 + 20 = 120.
    EXPECT_FLOAT_EQ(r.x, 90);
    EXPECT_FLOAT_EQ(r.y, 190);
    EXPECT_FLOAT_EQ(r.w, 320);
    EXPECT_FLOAT_EQ(r.h, 120);

    cursor->setActive(true);
    rt.frame(1 / 60.f);
    EXPECT_FALSE(img->enabled()) << "the board's cursor shows instead";
    // Still active, but now clear of the button, which ends at x 400 and y 300. Being active is
    // not enough for the cursor to replace the ring.
    cursor->transform().setAnchoredPosition({600, 900});
    rt.frame(1 / 60.f);
    EXPECT_TRUE(img->enabled()) << "the cursor waits on a card under a panel; the panel's button is selected";
    // The cursor goes first, so that the missing selection is the one reason left for hiding the
    // ring.
    cursor->setActive(false);
    sel.select(nullptr);
    rt.frame(1 / 60.f);
    EXPECT_FALSE(img->enabled()) << "nothing selected";
    sel.select(button);
    sel.showFocus(false);
    rt.frame(1 / 60.f);
    EXPECT_FALSE(img->enabled()) << "hidden again after a pointer press";
}

}  // namespace
}  // namespace zy
