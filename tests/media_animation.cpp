/*
 * Checks keyframe animation from the clip upwards: YAML text parsed into curves, curves evaluated
 * at a time, an Animation component running named clips, and a StateAnimator moving between named
 * states. The fixtures build a small scene, step it with rt.frame and read the pose back from
 * transforms and colours. A pose stays on its object until something writes that property again,
 * so many expectations rest on values that an earlier clip left behind. Clip time is frame time
 * multiplied by the clock's time scale and, for Animation, by the state's speed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/media/AnimationClip.h"
#include "platform/media/StateAnimator.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"

namespace zy {
namespace {

// Absolute tolerance. Floats near 100 lie about 8e-6 apart, so position checks still have room for
// rounding.
constexpr float kEps = 1e-4f;

// Returns null after a failed parse. The check is an EXPECT because a fatal ASSERT needs a
// function returning void, so tests that dereference the clip directly assert on it first.
std::shared_ptr<AnimationClip> clipFrom(const std::string& yaml, const std::string& name) {
    std::string error;
    auto clip = AnimationClip::parse(yaml, name, &error);
    EXPECT_TRUE(clip) << name << ": " << error;
    return clip;
}

// x slides 0 → 100 while the child Label fades out.
const char* kSlide = R"(
length: 1
curves:
  - property: position.x
    keys: [[0, 0], [1, 100]]
  - path: Label
    property: alpha
    keys: [[0, 1], [1, 0]]
)";

// Without a length line the clip lasts until its last key, 1 s. Within each loop scale.x is 1 +
// 2t, so 0.25 s gives 1.5.
const char* kGrow = R"(
wrap: loop
curves:
  - property: scale.x
    keys: [[0, 1], [1, 3]]
)";

// Holds one Card with a Label child, the targets of both clips. The object pointers are null until
// build() runs and belong to the world in rt, so they must not outlive it.
class MediaAnimation : public ::testing::Test {
protected:
    // Setup runs last inside the scene callback, so a test can override the clip, the clip list or
    // automatic playing before the scene is finished.
    Animation* build(const std::function<void(Animation&)>& setup) {
        Animation* a = nullptr;
        rt.world().buildScene("T", [&](World& w) {
            card = w.create("Card");
            label = w.create("Label", card);
            text = label->add<Text>();
            a = card->add<Animation>();
            // Off by default here, so each test decides when playing begins.
            a->playAutomatically = false;
            a->clips = {slide, grow};
            setup(*a);
        });
        return a;
    }
    float x() const { return card->transform().localPosition().x; }
    float scaleX() const { return card->transform().localScale().x; }
    float alpha() const { return text->color.a; }

    Runtime rt;
    std::shared_ptr<AnimationClip> slide = clipFrom(kSlide, "Slide");
    std::shared_ptr<AnimationClip> grow = clipFrom(kGrow, "Grow");
    SceneObject *card = nullptr, *label = nullptr;
    Text* text = nullptr;
};

TEST_F(MediaAnimation, PlayByNamePosesAtOnceThenFollowsScaledTime) {
    Animation* a = build([](Animation&) {});
    // A value off the curve: reading x as 0 right after play() shows that the first pose is
    // written without waiting for a frame.
    card->transform().setLocalPosition({-7, 0, 0});
    ASSERT_TRUE(a->play("Slide"));
    EXPECT_NEAR(x(), 0, kEps);
    EXPECT_NEAR(alpha(), 1, kEps);
    EXPECT_TRUE(a->isPlaying("Slide"));
    EXPECT_FALSE(a->isPlaying("Grow"));

    rt.frame(0.25f);
    EXPECT_NEAR(x(), 25, kEps);
    EXPECT_NEAR(alpha(), 0.75f, kEps);

    // Half speed turns the 0.25 s frame into 0.125 s of clip time: 0.25 + 0.125 = 0.375, so x is
    // 37.5.
    rt.clock().setTimeScale(0.5f);
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 37.5f, kEps);

    auto* st = a->state("Slide");
    ASSERT_NE(st, nullptr);
    // State speed multiplies with the time scale: 0.25 * 0.5 * 2 adds 0.25 s, taking the time from
    // 0.375 to 0.625.
    st->speed = 2;
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 62.5f, kEps);
    EXPECT_NEAR(st->time, 0.625f, kEps);
}

TEST_F(MediaAnimation, AtTimeScaleZeroOnlySetTimesAndSampleMoveThePose) {
    Animation* a = build([](Animation&) {});
    rt.clock().setTimeScale(0);
    a->play("Slide");
    for (int i = 0; i < 5; ++i) rt.frame(0.1f);
    EXPECT_NEAR(x(), 0, kEps);

    // With the clock frozen, the time is set by hand and sample() writes the pose for it. The
    // frame that follows adds 0.1 * 0 and leaves both as they are.
    a->setTime("Slide", 0.5f);
    a->sample();
    EXPECT_NEAR(x(), 50, kEps);
    EXPECT_NEAR(alpha(), 0.5f, kEps);
    rt.frame(0.1f);
    EXPECT_NEAR(x(), 50, kEps);
    EXPECT_NEAR(a->state("Slide")->time, 0.5f, kEps);

    // A state that is not playing shows its pose when given a time.
    a->stop();
    EXPECT_FALSE(a->isPlaying());
    a->setTime("Grow", 0.25f);
    a->sample();
    // Grow at 0.25 s gives 1 + 2 * 0.25. Slide is stopped, so x keeps the 50 it was last given.
    EXPECT_NEAR(scaleX(), 1.5f, kEps);
    EXPECT_NEAR(x(), 50, kEps);
    EXPECT_FALSE(a->isPlaying("Grow"));

    rt.clock().setTimeScale(1);
    // Slide was last at 0.5 s. Reading 25 after a single 0.25 s frame shows that it starts again
    // from 0.
    a->play("Slide");
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 25, kEps);
    EXPECT_NEAR(scaleX(), 1.5f, kEps);  // Grow no longer poses
}

TEST_F(MediaAnimation, OnceClipEndsOnItsFinalPoseAndTheQueuedOneFollows) {
    Animation* a = build([](Animation&) {});
    a->play("Slide");
    a->playQueued("Grow");
    EXPECT_TRUE(a->isPlaying("Slide"));
    EXPECT_FALSE(a->isPlaying("Grow"));
    // Three frames reach 0.75 s, still short of Slide's length of 1 s, so Grow has to wait.
    for (int i = 0; i < 3; ++i) rt.frame(0.25f);
    EXPECT_TRUE(a->isPlaying("Slide"));

    // This frame reaches exactly 1 s. Slide's last pose is written first, then Grow starts from
    // its own time 0 in the same frame, so x is 100 and scale.x is 1.
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 100, kEps);
    EXPECT_NEAR(alpha(), 0, kEps);
    EXPECT_FALSE(a->isPlaying("Slide"));
    EXPECT_TRUE(a->isPlaying("Grow"));
    EXPECT_NEAR(scaleX(), 1, kEps);

    // A looping clip keeps playing past its length.
    for (int i = 0; i < 5; ++i) rt.frame(0.25f);
    EXPECT_TRUE(a->isPlaying("Grow"));
    // Five frames make 1.25 s, which wraps to 0.25 s and gives 1.5. Grow has no position curve, so
    // x keeps Slide's end value.
    EXPECT_NEAR(scaleX(), 1.5f, kEps);
    EXPECT_NEAR(x(), 100, kEps);
}

TEST_F(MediaAnimation, QueueingWhileIdlePlaysAtOnceAndStopEmptiesTheQueue) {
    Animation* a = build([](Animation&) {});
    a->playQueued("Slide");
    EXPECT_TRUE(a->isPlaying("Slide"));
    a->playQueued("Grow");
    a->stop();
    // Six frames make 1.5 s, past the end of Slide, so a Grow still waiting in the queue would
    // have had time to start and change the scale.
    for (int i = 0; i < 6; ++i) rt.frame(0.25f);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_NEAR(scaleX(), 1, kEps);
}

TEST_F(MediaAnimation, DefaultClipPlaysAutomaticallyOnFirstEnable) {
    build([&](Animation& a) {
        a.clip = slide;
        // With the list empty, the name "Slide" can only be found through the clip field.
        a.clips.clear();
        a.playAutomatically = true;
        // Deactivated while the scene is still being built, so the first enable comes later, when
        // the test asks for it.
        card->setActive(false);
    });
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 0, kEps);
    card->setActive(true);
    // Time counts from activation: the earlier frame on the inactive card adds nothing, so x is 25
    // and not 50.
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 25, kEps);
    auto* a = card->get<Animation>();
    EXPECT_EQ(a->defaultClip(), slide.get());
    EXPECT_TRUE(a->isPlaying("Slide"));
}

// Queries for an unknown name answer with 0 or null and stay silent. A failed play() logs an
// error, returns false and leaves the running clip alone.
TEST_F(MediaAnimation, LengthsAndUnknownNames) {
    Animation* a = build([](Animation&) {});
    LogCapture log;
    EXPECT_FLOAT_EQ(a->clipLength("Slide"), 1);
    EXPECT_FLOAT_EQ(a->clipLength("Grow"), 1);  // from the last key
    EXPECT_FLOAT_EQ(a->clipLength("Nope"), 0);
    EXPECT_EQ(a->state("Nope"), nullptr);
    EXPECT_TRUE(log.lines().empty());

    a->play("Slide");
    EXPECT_FALSE(a->play("Nope"));
    EXPECT_FALSE(a->play());  // no default clip
    EXPECT_EQ(log.count(LogLevel::Error), 2);
    EXPECT_TRUE(a->isPlaying("Slide"));
}

TEST_F(MediaAnimation, DesignerOperations) {
    Animation* a = build([&](Animation& an) { an.clip = grow; });
    EXPECT_EQ(sendRequest(*card, "PlayClip", std::string("Slide")), 1);
    EXPECT_TRUE(a->isPlaying("Slide"));
    // Without an argument, Play falls back to the clip field, set to Grow above, and starting it
    // ends Slide.
    EXPECT_EQ(sendRequest(*card, "Play"), 1);
    EXPECT_TRUE(a->isPlaying("Grow"));
    EXPECT_FALSE(a->isPlaying("Slide"));
}

TEST_F(MediaAnimation, StatesPosingOnePropertyAreAveragedByWeight) {
    // A single key at 0 makes a clip of zero length; clamp keeps it posing 40 in every later
    // frame.
    auto still = clipFrom("wrap: clamp\ncurves:\n  - property: position.x\n    keys: [[0, 40]]\n", "Still");
    Animation* a = build([&](Animation& an) { an.clips.push_back(still); });
    a->play("Slide");
    // Enabled directly because play() would replace Slide, and both states have to pose in the
    // same frame.
    a->state("Still")->enabled = true;
    a->state("Still")->weight = 3;
    rt.frame(0.25f);
    rt.frame(0.25f);
    // Slide is at 50 (weight 1), Still at 40 (weight 3).
    EXPECT_NEAR(x(), (50 + 3 * 40) / 4.0f, kEps);
    // Only Slide drives alpha, so its value is averaged over its own weight alone: 0.5, not 0.5 /
    // 4.
    EXPECT_NEAR(alpha(), 0.5f, kEps);

    // Weight 0 takes Still out of the average, leaving x to Slide at 0.75 s.
    a->state("Still")->weight = 0;
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 75, kEps);
}

// Applies a clip straight to an object tree, without an animator. One colour curve writes to each
// colour-holding component on its target, and a path that matches no object is skipped without a
// log line.
TEST(MediaAnimationTargets, CurvesReachRectsEveryColourHolderAndImageFill) {
    auto clip = clipFrom(R"(
curves:
  - property: position.y
    keys: [[0, 30]]
  - property: rotation.z
    keys: [[0, 45]]
  - path: Panel/Bar
    property: fill
    keys: [[0, 0.25]]
  - path: Panel/Bar
    property: color.r
    keys: [[0, 0.5]]
  - path: Panel/Bar
    property: alpha
    keys: [[0, 0.2]]
  - path: Sprite
    property: color.g
    keys: [[0, 0.3]]
  - path: Missing/Child
    property: alpha
    keys: [[0, 0]]
)", "Mixed");
    ASSERT_TRUE(clip);
    Runtime rt;
    SceneObject *root = nullptr, *bar = nullptr, *sprite = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        root = w.create("Root");
        // With a rect, position.y sets the anchored position. The local position then also
        // includes half the reference height: for a height of 600, 300 + 30 = 330.
        root->transform().setHasRect(true);
        SceneObject* panel = w.create("Panel", root);
        bar = w.create("Bar", panel);
        bar->add<Image>();
        bar->add<Text>();
        bar->add<TextMesh>();
        sprite = w.create("Sprite", root);
        sprite->add<SpriteRenderer>();
    });
    LogCapture log;
    clip->apply(*root, 0);
    EXPECT_TRUE(log.lines().empty());

    const Transform& t = root->transform();
    EXPECT_NEAR(t.anchoredPosition().y, 30, kEps);
    EXPECT_NEAR(t.localPosition().y, rt.world().referenceSize().y / 2 + 30, kEps);
    EXPECT_NEAR(t.localRotation().z, 45, kEps);
    auto* image = bar->get<Image>();
    EXPECT_NEAR(image->fillAmount(), 0.25f, kEps);
    Color colours[] = {image->color, bar->get<Text>()->color, bar->get<TextMesh>()->color};
    for (const Color& c : colours) {
        EXPECT_NEAR(c.r, 0.5f, kEps);
        EXPECT_NEAR(c.a, 0.2f, kEps);
    }
    EXPECT_NEAR(bar->get<Text>()->color.g, 0, kEps);  // untouched channels keep their value
    EXPECT_NEAR(sprite->get<SpriteRenderer>()->color.g, 0.3f, kEps);
    // Default colours differ by component: the sprite's untouched red is 1, while the Text's
    // untouched green above is 0.
    EXPECT_NEAR(sprite->get<SpriteRenderer>()->color.r, 1, kEps);
}

TEST(MediaAnimationClip, EvaluateHoldsInterpolatesAndWraps) {
    // Two keys share time 0.6 and form a step: values climb towards 6 just before it and are 10
    // from 0.6 on. Before the first key, at 0.2, the first value holds.
    auto clip = clipFrom("length: 1\ncurves:\n  - property: fill\n    keys: [[0.2, 2], [0.6, 6], [0.6, 10], [1, 14]]\n",
                         "Wave");
    ASSERT_TRUE(clip);
    const Curve& c = clip->curves.at(0);
    struct Case {
        const char* wrap;
        float t, value;
    };
    // Wrapping maps the time into 0..1 before the lookup. Loop takes 2.8 and -0.2 both to 0.8,
    // halfway from 10 to 14, so 12. Pingpong runs back after 1: 1.6 becomes 2 - 1.6 = 0.4, which
    // gives 4, and -0.4 mirrors to 0.4.
    const Case cases[] = {
        {"once", 0, 2},          {"once", 0.1f, 2},       {"once", 0.4f, 4},       {"once", 0.59f, 5.9f},
        {"once", 0.6f, 10},      {"once", 0.8f, 12},      {"once", 3, 14},         {"once", -1, 2},
        {"clamp", 7, 14},        {"loop", 1.4f, 4},       {"loop", 2.8f, 12},      {"loop", -0.2f, 12},
        {"pingpong", 1.2f, 12},  {"pingpong", 1.6f, 4},   {"pingpong", 2.4f, 4},   {"pingpong", -0.4f, 4},
    };
    for (const Case& k : cases) {
        // The wrap mode is read on each evaluate() call, so one parsed clip serves all the cases.
        // The reference c stays valid because the curve list itself is not changed.
        clip->wrap = enumFromName<AnimationClip::Wrap>(k.wrap).value();
        EXPECT_NEAR(clip->evaluate(c, k.t), k.value, 1e-3f) << k.wrap << " at " << k.t;
    }
}

// Keys may be written inline or as a block list, and a leading comment is accepted. The clip's
// name comes from the caller, not from the text.
TEST(MediaAnimationClip, ParsesTheFileFormat) {
    auto clip = clipFrom(R"(# a pop
length: 0.4
wrap: pingpong
curves:
  - property: scale.x
    keys: [[0, 1], [0.2, 1.2], [0.4, 1]]
  - path: Label
    property: alpha
    keys:
      - [0, 1]
      - [0.3, 0]
)", "PairCorrect");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "PairCorrect");
    EXPECT_FLOAT_EQ(clip->length, 0.4f);
    EXPECT_EQ(clip->wrap, AnimationClip::Wrap::PingPong);
    ASSERT_EQ(clip->curves.size(), 2u);
    EXPECT_EQ(clip->curves[0].path, "");
    EXPECT_EQ(clip->curves[0].property, "scale.x");
    ASSERT_EQ(clip->curves[0].keys.size(), 3u);
    EXPECT_FLOAT_EQ(clip->curves[0].keys[1].time, 0.2f);
    EXPECT_FLOAT_EQ(clip->curves[0].keys[1].value, 1.2f);
    EXPECT_EQ(clip->curves[1].path, "Label");
    EXPECT_FLOAT_EQ(clip->curves[1].keys[1].time, 0.3f);

    // A missing length becomes the latest key time over all curves, here 0.7 rather than 0.5, and
    // a missing wrap means once.
    auto defaults = clipFrom("curves:\n  - property: alpha\n    keys: [[0, 0], [0.7, 1]]\n  - property: fill\n    keys: [[0.5, 1]]\n", "D");
    ASSERT_TRUE(defaults);
    EXPECT_FLOAT_EQ(defaults->length, 0.7f);
    EXPECT_EQ(defaults->wrap, AnimationClip::Wrap::Once);
}

TEST(MediaAnimationClip, ParseErrorsNameTheirLine) {
    struct Case {
        std::string yaml;
        int line;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {"length: soon\n", 1, "length"},
        {"length: -1\n", 1, "length"},
        {"length: 1\nwrap: bounce\n", 2, "bounce"},
        {"length: 1\nspeed: 2\n", 2, "speed"},
        {"length: 1\nlength: 2\n", 2, "twice"},
        {"curves:\n  - property: scale.x\n    keys: [[0, 1]]\n  - property: size.x\n    keys: [[0, 1]]\n", 4, "size.x"},
        {"curves:\n  - property: alpha\n    keys: [[0, 1], [0.5, 0], [0.25, 1]]\n", 3, "decrease"},
        {"curves:\n  - property: alpha\n    keys:\n      - [0, 1]\n      - [0.5]\n", 5, "pair"},
        {"curves:\n  - property: alpha\n    keys:\n      - [0, 1]\n      - [x, 1]\n", 5, "number"},
        // Beyond a float: the key time would be infinite, and a looping clip's time with it.
        {"curves:\n  - property: alpha\n    keys:\n      - [0, 1]\n      - [1e39, 1]\n", 5, "number"},
        {"length: 1e39\n", 1, "length"},
        {"curves:\n  - property: alpha\n    keys: []\n", 3, "keys"},
        {"curves:\n  - path: Label\n    keys: [[0, 1]]\n", 2, "property"},
        {"curves:\n  - property: alpha\n", 2, "keys"},
        {"curves:\n  - property: alpha\n    key: [[0, 1]]\n", 3, "key"},
        {"curves:\n  - property: alpha\n    keys: [[0, 1]]\n  - property: fill: 2\n", 4, "map"},
        {"- 1\n- 2\n", 1, "map"},
        {"", 1, "map"},
        {"length: 1\ncurves: " + std::string(600, '[') + std::string(600, ']') + "\n", 2, "nested too deep (limit 500 levels)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AnimationClip::parse(c.yaml, "Bad", &error), nullptr) << c.yaml;
        std::string prefix = "line " + std::to_string(c.line) + ": ";
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test.
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << c.yaml << "\n gave: " << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.yaml << "\n gave: " << error;
    }

    // With no error string to fill, the parser logs the failure together with the clip's name.
    LogCapture log;
    EXPECT_EQ(AnimationClip::parse("wrap: 3\n", "Logged", nullptr), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("Logged"));
}

// ---- StateAnimator ----

class MediaStateAnimator : public ::testing::Test {
protected:
    // Builds one Badge that carries both the Text for alpha curves and the animator. An empty
    // defaultState selects the first entry of the list.
    StateAnimator* build(std::string defaultState) {
        StateAnimator* s = nullptr;
        rt.world().buildScene("T", [&](World& w) {
            badge = w.create("Badge");
            text = badge->add<Text>();
            s = badge->add<StateAnimator>();
            // Each record is name, clip, next. Pop returns to Idle, Fade has no next and holds,
            // and Broken reuses Fade's clip but names a next that is not in the list. State names
            // differ from clip names, so play() has to look up the state.
            s->states = {{"Idle", idle, ""}, {"Pop", pop, "Idle"}, {"Fade", fade, ""}, {"Broken", fade, "Nowhere"}};
            s->defaultState = std::move(defaultState);
        });
        return s;
    }
    float scaleX() const { return badge->transform().localScale().x; }
    float rotation() const { return badge->transform().localRotation().z; }

    Runtime rt;
    std::shared_ptr<AnimationClip> idle = clipFrom("wrap: loop\ncurves:\n  - property: scale.x\n    keys: [[0, 1], [1, 2]]\n", "IdleClip");
    // Lasts 0.5 s: halfway, at 0.25 s, the scale is 2 and the rotation 45. Idle has no rotation
    // curve, so rotation shows what Pop left behind.
    std::shared_ptr<AnimationClip> pop = clipFrom(
        "curves:\n  - property: scale.x\n    keys: [[0, 1], [0.5, 3]]\n  - property: rotation.z\n    keys: [[0, 0], [0.5, 90]]\n",
        "PopClip");
    std::shared_ptr<AnimationClip> fade = clipFrom("curves:\n  - property: alpha\n    keys: [[0, 1], [0.5, 0]]\n", "FadeClip");
    SceneObject* badge = nullptr;
    Text* text = nullptr;
};

TEST_F(MediaStateAnimator, StartsInItsDefaultStateAndAdvancesOnScaledTime) {
    StateAnimator* s = build("Idle");
    EXPECT_EQ(s->currentState(), "Idle");
    rt.frame(0.25f);
    EXPECT_NEAR(s->stateTime(), 0.25f, kEps);
    EXPECT_NEAR(scaleX(), 1.25f, kEps);
    // At time scale 0 a frame adds nothing, so state time and pose both stay where they were.
    rt.clock().setTimeScale(0);
    rt.frame(0.25f);
    EXPECT_NEAR(s->stateTime(), 0.25f, kEps);
    EXPECT_NEAR(scaleX(), 1.25f, kEps);
}

TEST_F(MediaStateAnimator, EmptyDefaultStartsTheFirstState) {
    StateAnimator* s = build("");
    EXPECT_EQ(s->currentState(), "Idle");
}

TEST_F(MediaStateAnimator, OnceStateEndsOnItsFinalPoseThenGoesToNext) {
    StateAnimator* s = build("Idle");
    // Moves Idle's scale to 1.25, so reading 1 after play("Pop") shows that Pop's first pose is
    // written at once.
    rt.frame(0.25f);
    s->play("Pop");
    EXPECT_EQ(s->currentState(), "Pop");
    EXPECT_NEAR(s->stateTime(), 0, kEps);
    EXPECT_NEAR(scaleX(), 1, kEps);
    rt.frame(0.25f);
    EXPECT_NEAR(scaleX(), 2, kEps);
    EXPECT_NEAR(rotation(), 45, kEps);
    // Reaches Pop's end at 0.5 s. Its final pose is written before Idle starts, and Idle then
    // overwrites the scale of 3 with 1; no time carries over into the new state.
    rt.frame(0.25f);
    EXPECT_EQ(s->currentState(), "Idle");
    EXPECT_NEAR(s->stateTime(), 0, kEps);
    EXPECT_NEAR(rotation(), 90, kEps);  // Pop's last pose; Idle does not rotate
    EXPECT_NEAR(scaleX(), 1, kEps);  // Idle from its start
}

TEST_F(MediaStateAnimator, OnceStateWithoutNextHoldsItsLastPose) {
    StateAnimator* s = build("Fade");
    // Four frames make 1 s, but the state time stops at the clip's length, 0.5.
    for (int i = 0; i < 4; ++i) rt.frame(0.25f);
    EXPECT_EQ(s->currentState(), "Fade");
    EXPECT_NEAR(text->color.a, 0, kEps);
    EXPECT_NEAR(s->stateTime(), 0.5f, kEps);

    s->play("Fade");  // again from the start
    EXPECT_NEAR(text->color.a, 1, kEps);
    EXPECT_NEAR(s->stateTime(), 0, kEps);
}

TEST_F(MediaStateAnimator, UnknownStatesWarnAndChangeNothing) {
    StateAnimator* s = build("Idle");
    rt.frame(0.25f);
    LogCapture log;
    s->play("Nope");
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    // The warning names both the object and the requested state.
    EXPECT_TRUE(log.contains("Badge"));
    EXPECT_TRUE(log.contains("Nope"));
    EXPECT_EQ(s->currentState(), "Idle");
    EXPECT_NEAR(s->stateTime(), 0.25f, kEps);
    EXPECT_TRUE(s->hasState("Pop"));
    EXPECT_FALSE(s->hasState("Nope"));

    // A next that does not exist: the last pose stays.
    log.clear();
    s->play("Broken");
    rt.frame(0.25f);
    rt.frame(0.25f);
    // Runs after the clip has ended at 0.5 s; warning again on each later frame would raise the
    // count above 1.
    rt.frame(0.25f);
    EXPECT_EQ(s->currentState(), "Broken");
    EXPECT_NEAR(text->color.a, 0, kEps);
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.contains("Nowhere"));
    EXPECT_EQ(log.count(LogLevel::Error), 0);

    // Here the Play request carries a state name, and it still works after a state whose next was
    // not found.
    EXPECT_EQ(sendRequest(*badge, "Play", std::string("Pop")), 1);
    EXPECT_EQ(s->currentState(), "Pop");
}

// Scenes write the states as a list of records, with clips by name.
class ClipContext : public DecodeContext {
public:
    explicit ClipContext(std::shared_ptr<AnimationClip> c) : clip(std::move(c)) {}
    void error(int line, const std::string& message) override { errors.push_back(std::to_string(line) + ": " + message); }
    // Runs deferred work immediately, so decoding is complete when decode() returns.
    void defer(std::function<void()> fn) override { fn(); }
    SceneObject* resolveObject(const Value&) override { return nullptr; }
    // Knows a single asset. Other requests record an error with the value's line and return null;
    // the returned pointer shares ownership with clip.
    std::shared_ptr<void> loadAsset(std::string_view kind, const Value& v) override {
        if (kind == "animation" && v.text == "Animations/Pop") return clip;
        error(v.line, "no " + std::string(kind) + " '" + v.text + "'");
        return nullptr;
    }
    std::shared_ptr<AnimationClip> clip;
    std::vector<std::string> errors;
};

TEST(MediaStateAnimatorFields, StatesDecodeFromRecords) {
    auto pop = std::make_shared<AnimationClip>();
    ClipContext ctx(pop);
    // Goes through the registered type and field, the way a scene sets the list, instead of
    // filling the vector directly.
    const TypeInfo* type = Registry::find("StateAnimator");
    ASSERT_NE(type, nullptr);
    const FieldInfo* states = type->field("states");
    ASSERT_NE(states, nullptr);

    auto entry = [](const char* name, Value clip, const char* next, int line) {
        return Value::makeMap({{"name", Value::makeString(name, line)}, {"clip", clip}, {"next", Value::makeString(next, line)}},
                              line);
    };
    StateAnimator s;
    Value list = Value::makeList({entry("Pop", Value::makeString("Animations/Pop", 3), "Idle", 3),
                                  entry("Idle", Value::makeNull(4), "", 4)});
    EXPECT_TRUE(states->decode(s, list, ctx));
    EXPECT_TRUE(ctx.errors.empty());
    ASSERT_EQ(s.states.size(), 2u);
    EXPECT_EQ(s.states[0].name, "Pop");
    EXPECT_EQ(s.states[0].clip, pop);
    EXPECT_EQ(s.states[0].next, "Idle");
    EXPECT_EQ(s.states[1].clip, nullptr);

    // Two separate faults, an asset that cannot be loaded and an unknown key. Both are reported,
    // so decoding carries on to the second record after the first has failed.
    Value bad = Value::makeList({entry("X", Value::makeString("Animations/Missing", 7), "", 7),
                                 Value::makeMap({{"nmae", Value::makeString("Y", 8)}}, 8)});
    EXPECT_FALSE(states->decode(s, bad, ctx));
    ASSERT_EQ(ctx.errors.size(), 2u);
    EXPECT_EQ(ctx.errors[0].rfind("7: ", 0), 0u);
    EXPECT_NE(ctx.errors[1].find("nmae"), std::string::npos);
}

}  // namespace
}  // namespace zy
