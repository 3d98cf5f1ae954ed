/*
 * Drives the image, button and slider controls directly, without real input, and checks their
 * values, tints and order of calls. Scene data goes through setField, which finds a field in the
 * component's type info and decodes a Value into it, with FakeContext in the place of a scene
 * loader. Bindings reach UiProbe, which writes to one static list; button listeners in several
 * tests write to the same list, so one comparison shows the order across both. That list outlives
 * each test, so it has to be cleared before use, which ButtonScene does in its constructor.
 */
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/AssetCodecs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {

// Receives the calls that controls' bindings make.
class UiProbe : public Component {
public:
    // Static and not a member, so the record survives when the probe or its whole scene is freed,
    // and references to it stay valid through a teardown.
    static std::vector<std::string>& calls() {
        static std::vector<std::string> c;
        return c;
    }
    void record() { calls().push_back("binding"); }
    void pick(SceneObject* o) { calls().push_back("pick " + (o ? o->name() : std::string("null"))); }
    // std::to_string prints six decimals, so 3 becomes "level 3.000000"; expected texts are best
    // built with the same function.
    void level(float v) { calls().push_back("level " + std::to_string(v)); }
};
// Bindings name operations by these strings, so scene data says "Record" although the method is
// record.
ZY_REGISTER(UiProbe, op("Record", &UiProbe::record), op("Pick", &UiProbe::pick), op("Level", &UiProbe::level))

// Designer data as a scene loader would hand it over: paths resolve in the world, assets from a table.
class FakeContext : public DecodeContext {
public:
    // Without a world each object reference fails to resolve and is reported; that is enough for
    // fields holding numbers or assets.
    explicit FakeContext(World* world = nullptr) : world_(world) {}
    void error(int, const std::string& message) override { errors.push_back(message); }
    void defer(std::function<void()> fn) override { deferred_.push_back(std::move(fn)); }
    SceneObject* resolveObject(const Value& reference) override {
        SceneObject* o = world_ ? world_->find(reference.text) : nullptr;
        if (!o) error(reference.line, "no object " + reference.text);
        return o;
    }
    std::shared_ptr<void> loadAsset(std::string_view kind, const Value& reference) override {
        // Noted before the lookup, so requests lists failed loads as well, in the form
        // "sprite:missing".
        requests.push_back(std::string(kind) + ":" + reference.text);
        auto it = assets.find(reference.text);
        if (it == assets.end()) {
            error(reference.line, "no asset " + reference.text);
            return nullptr;
        }
        // The type is erased here, so a test must store under each name an object of the type that
        // the field's codec expects for that kind.
        return it->second;
    }
    void finish() {
        // Queued functions must not call defer() themselves: that would grow the vector while it
        // is being walked.
        for (auto& fn : deferred_) fn();
        deferred_.clear();
    }

    std::map<std::string, std::shared_ptr<void>> assets;
    std::vector<std::string> requests, errors;

private:
    World* world_;
    std::vector<std::function<void()>> deferred_;
};

bool setField(Component& c, const std::string& name, const Value& v, DecodeContext& ctx) {
    const FieldInfo* f = c.typeInfo() ? c.typeInfo()->field(name) : nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a bool
    // function. The test is marked failed, and the null check below then returns false.
    EXPECT_NE(f, nullptr) << c.typeName() << " has no field " << name;
    return f && f->decode(c, v, ctx);
}

Value bindingTo(const std::string& target, const std::string& op, std::optional<Value> arg = {}) {
    std::vector<std::pair<std::string, Value>> e{{"target", Value::makeString(target)}, {"op", Value::makeString(op)}};
    // The "arg" key is left out altogether when no argument is given, which is different from
    // passing a null one.
    if (arg) e.emplace_back("arg", *arg);
    return Value::makeMap(std::move(e));
}

TEST(UiImage, FillAmountReadsWithinZeroToOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN row needs its own handling in the setter: comparisons with NaN are false, so a plain
    // clamp could hand it back, yet 0 is expected.
    const struct {
        float in, out;
    } cases[] = {{-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {1.7f, 1}, {nan, 0}};
    Runtime rt;
    Image* img = rt.world().create("I")->add<Image>();
    FakeContext ctx;
    for (auto c : cases) {
        SCOPED_TRACE(c.in);
        // Starts from 0.5, which no row expects, so a setter that ignored its input would be
        // noticed.
        img->setFillAmount(0.5f);
        img->setFillAmount(c.in);
        EXPECT_FLOAT_EQ(img->fillAmount(), c.out) << "through the setter";
        img->setFillAmount(0.5f);
        // NaN is tried through the setter only; the other rows must give the same result when they
        // come from scene data.
        if (!std::isnan(c.in)) {
            ASSERT_TRUE(setField(*img, "fillAmount", Value::makeNumber(c.in), ctx));
            EXPECT_FLOAT_EQ(img->fillAmount(), c.out) << "through scene data";
        }
    }
}

TEST(UiAssetCodecs, SpritesAndSoundsComeFromTheLoaderByKind) {
    Runtime rt;
    Image* img = rt.world().create("I")->add<Image>();
    FakeContext ctx;
    auto dog = std::make_shared<Sprite>();
    dog->name = "狗";
    ctx.assets["狗"] = dog;
    auto bark = std::make_shared<AudioClip>();
    ctx.assets["bark"] = bark;

    ASSERT_TRUE(setField(*img, "sprite", Value::makeString("狗"), ctx));
    EXPECT_EQ(img->sprite, dog);

    // A null value decodes with success and without asking the loader, which is why the request
    // list at the end has no entry for it.
    EXPECT_TRUE(setField(*img, "sprite", Value::makeNull(), ctx));
    EXPECT_EQ(img->sprite, nullptr) << "no value means no sprite";

    // Puts a sprite back first, so that the failed load below can be seen to clear the field.
    img->sprite = dog;
    EXPECT_FALSE(setField(*img, "sprite", Value::makeString("missing"), ctx));
    EXPECT_EQ(img->sprite, nullptr) << "a failed load leaves nothing stale";

    std::shared_ptr<AudioClip> clip;
    // Calls the codec directly, with no component field in between; it asks for the kind "sound".
    EXPECT_TRUE(FieldCodec<std::shared_ptr<AudioClip>>::decode(Value::makeString("bark"), ctx, clip));
    EXPECT_EQ(clip, bark);

    EXPECT_EQ(ctx.requests, (std::vector<std::string>{"sprite:狗", "sprite:missing", "sound:bark"}));
}

struct ButtonScene {
    Runtime rt;
    SceneObject* parent = nullptr;
    SceneObject* buttonObject = nullptr;
    SceneObject* probe = nullptr;
    Button* button = nullptr;

    // The button's onClick comes from scene data, as a scene file would set it.
    explicit ButtonScene(std::vector<Value> bindings) {
        UiProbe::calls().clear();
        FakeContext ctx(&rt.world());
        rt.world().buildScene("T", [&](World& w) {
            probe = w.create("Probe");
            probe->add<UiProbe>();
            parent = w.create("Panel");
            buttonObject = w.create("Play", parent);
            button = buttonObject->add<Button>();
        });
        // Decoded after the scene is built, because the binding's target is found by its name in
        // the world.
        EXPECT_TRUE(setField(*button, "onClick", Value::makeList(std::move(bindings)), ctx));
        // Runs whatever decoding put off through defer(), so its errors are included in the check
        // below and the bindings are complete before the first click. It has to happen here, as
        // ctx ends with the constructor.
        ctx.finish();
        EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
    }
};

TEST(UiButton, ClickRunsListenersInOrderThenBindings) {
    ButtonScene s({bindingTo("Probe", "Record")});
    auto& calls = UiProbe::calls();
    s.button->addListener([&] { calls.push_back("first"); });
    // The returned number is the handle for removing just this listener; the other two keep their
    // order afterwards.
    int second = s.button->addListener([&] { calls.push_back("second"); });
    s.button->addListener([&] { calls.push_back("third"); });
    s.button->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "binding"}));

    calls.clear();
    s.button->removeListener(second);
    s.button->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "binding"}));

    calls.clear();
    s.button->removeAllListeners();
    s.button->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"binding"})) << "scene bindings stay";
}

TEST(UiButton, IgnoresClicksUnlessInteractableEnabledAndActive) {
    const struct {
        const char* name;
        // Makes one change to a working scene. Each case first clicks once to prove that the
        // listener is heard, so the silence after the change can only come from the change.
        std::function<void(ButtonScene&)> spoil;
    } cases[] = {
        {"not interactable", [](ButtonScene& s) { s.button->interactable = false; }},
        {"disabled", [](ButtonScene& s) { s.button->setEnabled(false); }},
        {"inactive", [](ButtonScene& s) { s.buttonObject->setActive(false); }},
        {"parent inactive", [](ButtonScene& s) { s.parent->setActive(false); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonScene s({bindingTo("Probe", "Record")});
        int heard = 0;
        s.button->addListener([&] { ++heard; });
        s.button->click();
        ASSERT_EQ(heard, 1);
        c.spoil(s);
        s.button->click();
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(UiProbe::calls().size(), 1u);
    }
}

TEST(UiButton, BindingCanPassTheClickedObjectItself) {
    // "self" stands for the button's own object, named "Play". No object here is called "self", so
    // looking it up in the world would have reported an error and failed the check in ButtonScene.
    ButtonScene s({bindingTo("Probe", "Pick", Value::makeString("self"))});
    s.button->click();
    EXPECT_EQ(UiProbe::calls(), (std::vector<std::string>{"pick Play"}));
}

TEST(UiButton, ListenersMayTearDownTheButtonDuringTheClick) {
    {
        // Disabling and rewiring mid-click: the click that began still finishes, once.
        ButtonScene s({bindingTo("Probe", "Record")});
        auto& calls = UiProbe::calls();
        s.button->addListener([&] {
            calls.push_back("first");
            // Removes the very listener that is running. The click has to work from its own copy
            // of the list: "second" still runs though it was removed, and the one added next is
            // not heard in this click.
            s.button->removeAllListeners();
            s.button->addListener([&] { calls.push_back("added during click"); });
            s.buttonObject->setActive(false);
            // Destruction is not immediate: the rest of the click still uses the button, and the
            // frame at the end of this block runs with the destroy pending.
            s.rt.world().destroy(s.buttonObject);
        });
        s.button->addListener([&] { calls.push_back("second"); });
        s.button->click();
        EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "binding"}));
        s.rt.frame(1 / 60.f);
    }
    {
        // Unloading the scene at once frees the button: nothing after that may touch it.
        ButtonScene s({bindingTo("Probe", "Record")});
        auto& calls = UiProbe::calls();
        s.button->addListener([&] {
            calls.push_back("first");
            // Here the button is gone before the listener returns, so click() may not read its
            // members again; "second" and the binding are dropped. The lambda's captures, s and
            // calls, live outside the scene.
            s.rt.world().buildScene("Next", [](World&) {});
        });
        s.button->addListener([&] { calls.push_back("second"); });
        s.button->click();
        EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    }
}

TEST(UiSelectable, TintFollowsState) {
    const struct {
        const char* name;
        bool interactable, pressed, selected, hovered, focusShown;
        // A pointer to member names the colour to expect, so each row compares with whatever that
        // colour is set to on the button. The rows fix the precedence: not interactable, pressed,
        // selected while focus is shown, hovered, normal.
        Color Selectable::*expected;
    } cases[] = {
        {"normal", true, false, false, false, true, &Selectable::normalColor},
        {"hovered", true, false, false, true, true, &Selectable::highlightedColor},
        {"selected beats hovered", true, false, true, true, true, &Selectable::selectedColor},
        {"selected, focus hidden: hovered", true, false, true, true, false, &Selectable::highlightedColor},
        {"selected, focus hidden: normal", true, false, true, false, false, &Selectable::normalColor},
        {"pressed beats selected", true, true, true, true, true, &Selectable::pressedColor},
        {"not interactable beats all", false, true, true, true, true, &Selectable::disabledColor},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime rt;
        SceneObject* o = rt.world().create("B");
        auto* b = o->add<Button>();
        auto* img = o->add<Image>();
        // The drawn colour is the product of color, materialColor and the tint. The halves sit on
        // different channels, so leaving out either factor shows: red takes its 0.5 from color,
        // green and alpha from materialColor.
        img->color = {0.5f, 1, 1, 1};
        img->materialColor = {1, 0.5f, 1, 0.5f};
        b->interactable = c.interactable;
        b->setPressed(c.pressed);
        b->setHovered(c.hovered);
        // Selection is kept in UiSelection and not on the button; passing null leaves nothing
        // selected.
        rt.use<UiSelection>().select(c.selected ? o : nullptr);
        rt.use<UiSelection>().showFocus(c.focusShown);
        Color want = b->*c.expected;
        EXPECT_EQ(b->currentTint(), want);
        Color drawn = img->drawColor();
        EXPECT_FLOAT_EQ(drawn.r, 0.5f * want.r);
        EXPECT_FLOAT_EQ(drawn.g, 0.5f * want.g);
        EXPECT_FLOAT_EQ(drawn.a, 0.5f * want.a);
    }
}

TEST(UiSlider, ConstrainsTheValue) {
    // Whole-number rows round to the nearest integer and stay within the bounds: 3.6 gives 4, 12.2
    // gives 10, and 0.6 in 0.5..2.5 gives 1. An empty range, 2..2, turns any input into 2, and NaN
    // ends at the lower bound, 0, in its row.
    const struct {
        float min, max;
        bool whole;
        float in, out;
    } cases[] = {
        {0, 1, false, 0.3f, 0.3f},   {0, 1, false, -2, 0},     {0, 1, false, 7, 1},
        {0, 10, true, 3.4f, 3},      {0, 10, true, 3.6f, 4},   {0, 10, true, 12.2f, 10},
        {0.5f, 2.5f, true, 0.6f, 1}, {2, 2, false, 5, 2},      {0, 1, false, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.in);
        Runtime rt;
        auto* s = rt.world().create("S")->add<Slider>();
        // Bounds and rounding are set before the value, so setValue already works with the row's
        // limits.
        s->minValue = c.min;
        s->maxValue = c.max;
        s->wholeNumbers = c.whole;
        s->setValue(c.in);
        EXPECT_FLOAT_EQ(s->value(), c.out);
    }
}

TEST(UiSlider, BoundsChangedLaterStillConstrainReads) {
    Runtime rt;
    auto* s = rt.world().create("S")->add<Slider>();
    s->maxValue = 10;
    s->setValue(8);
    // A plain field assignment, with no setter that could adjust the stored 8, so the limit has to
    // be applied when value() reads it.
    s->maxValue = 5;
    EXPECT_FLOAT_EQ(s->value(), 5);
}

TEST(UiSlider, NotifiesOnlyWhenTheValueChanges) {
    UiProbe::calls().clear();
    Runtime rt;
    Slider* s = nullptr;
    SceneObject* probe = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        probe = w.create("Probe");
        probe->add<UiProbe>();
        s = w.create("Volume")->add<Slider>();
    });
    Binding b;
    b.target = probe;
    b.op = "Level";
    // Makes the binding hand the slider's new value to Level as its argument.
    b.passValue = true;
    s->onValueChanged.push_back(b);
    s->minValue = 0;
    s->maxValue = 10;
    s->wholeNumbers = true;
    std::vector<float> heard;
    s->addListener([&](float v) { heard.push_back(v); });

    s->setValue(3);
    s->setValue(3.2f);  // rounds to the same value
    s->setValue(12);
    s->setValue(15);  // clamps to the same value
    s->setValueWithoutNotify(4);
    // The value is already 4, so the silence here also proves that the call before it stored the
    // value and did not merely skip the notification.
    s->setValue(4);
    EXPECT_EQ(heard, (std::vector<float>{3, 10}));
    EXPECT_EQ(UiProbe::calls(), (std::vector<std::string>{"level " + std::to_string(3.0f), "level " + std::to_string(10.0f)}));
    EXPECT_FLOAT_EQ(s->value(), 4);
}

TEST(UiSlider, DragMapsAlongTheRectAndMovesItsParts) {
    Runtime rt;
    Slider* s = nullptr;
    SceneObject *fill = nullptr, *handle = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        SceneObject* o = w.create("Slider");
        o->transform().setHasRect(true);
        o->transform().setSizeDelta({200, 20});  // centred: x 260..460
        fill = w.create("Fill", o);
        fill->transform().setHasRect(true);
        // Stretched over the whole slider at first; the slider then moves just the right anchor to
        // show the value.
        fill->transform().setAnchors({0, 0}, {1, 1});
        handle = w.create("Handle", o);
        handle->transform().setHasRect(true);
        s = o->add<Slider>();
        s->minValue = 10;
        s->maxValue = 20;
        s->fillRect = fill;
        s->handleRect = handle;
    });
    // The position along the 200-unit rect maps onto 10..20: x 310 is 50 / 200 = 0.25 of the way,
    // so 10 + 0.25 * 10 = 12.5. Positions outside, 100 and 900, stop at the ends.
    const struct {
        float x, value;
    } cases[] = {{310, 12.5f}, {260, 10}, {460, 20}, {100, 10}, {900, 20}, {410, 17.5f}};
    for (auto c : cases) {
        SCOPED_TRACE(c.x);
        s->dragTo({c.x, 645});
        EXPECT_FLOAT_EQ(s->value(), c.value);
        // The value as a fraction of its range, 0.25 for 12.5. The fill ends at this anchor, while
        // both handle anchors sit on it, so the handle moves without changing its width.
        float at = (c.value - 10) / 10;
        EXPECT_FLOAT_EQ(fill->transform().anchorMax().x, at);
        EXPECT_FLOAT_EQ(fill->transform().anchorMin().x, 0) << "the fill grows from its left edge";
        EXPECT_FLOAT_EQ(fill->transform().anchorMax().y, 1);
        EXPECT_FLOAT_EQ(handle->transform().anchorMin().x, at);
        EXPECT_FLOAT_EQ(handle->transform().anchorMax().x, at);
    }
    s->interactable = false;
    // The last row left the value at 17.5; this drag to the left edge would make it 10 if it were
    // accepted.
    s->dragTo({260, 645});
    EXPECT_FLOAT_EQ(s->value(), 17.5f) << "a non-interactable slider does not drag";
}

}  // namespace
}  // namespace zy
