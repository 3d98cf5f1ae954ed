/*
 * Keeps a number between two bounds and lets steps, drags and direct calls change it. The value
 * passes through constrain both when it is set and when it is read, because the public bounds can
 * change at any time. step, stepAround and dragTo all end in setValue, which stores the value,
 * moves the fill and handle, then runs the listeners and last the bindings.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

namespace zy {

// value_ is private, so the registration at the end takes its member pointer through this friend.
struct SliderAccess {
    static constexpr auto value = &Slider::value_;
};

void Slider::step(int direction) {
    if (!interactable || !enabled()) return;
    const float size = wholeNumbers ? 1.0f : std::fabs(maxValue - minValue) / 10;
    // A positive direction heads for maxValue even when the bounds are reversed: from 10 down to
    // 0, step(1) takes 5 to 4.
    const float sign = (maxValue >= minValue ? 1.0f : -1.0f) * (direction < 0 ? -1.0f : 1.0f);
    setValue(value() + sign * size);
}

void Slider::stepAround() {
    if (!interactable || !enabled()) return;
    const float before = value();
    step(1);
    // An unchanged value means the step was clamped at the last position, so the next one is
    // minValue.
    if (value() == before) setValue(minValue);
}

float Slider::constrain(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) {
        v = std::round(v);
        // Bounds that are not whole themselves: stay inside them.
        if (v < lo) v = std::ceil(lo);
        // With bounds 0 and 2.6, the value 2.6 rounds to 3, past hi, and floor makes it 2.
        if (v > hi) v = std::floor(hi);
    }
    return v;
}

// value_ itself is left alone: a stored 8 reads as 5 while maxValue is 5, and as 8 again once it
// is 10.
float Slider::value() const { return constrain(value_); }

float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    // Reversed bounds work because both signs cancel: 7 between 10 and 0 gives -3 / -10 = 0.3.
    return span == 0 ? 0 : std::clamp((value() - minValue) / span, 0.0f, 1.0f);
}

void Slider::setValueWithoutNotify(float v) {
    value_ = constrain(v);
    refreshVisuals();
}

void Slider::setValue(float v) {
    float next = constrain(v);
    if (next == value()) return;
    value_ = next;
    refreshVisuals();
    // A tracked self: a listener may rewire the slider or unload the scene under it.
    Ref<Slider> self(this);
    listeners_.run([&] { return static_cast<bool>(self); }, next);
    if (!self) return;
    std::any arg = next;
    for (size_t i = 0; i < onValueChanged.size(); ++i) {
        invoke(onValueChanged[i], &object(), arg);
        if (!self) return;
    }
}

int Slider::addListener(std::function<void(float)> fn) { return listeners_.add(std::move(fn)); }

void Slider::removeListener(int id) { listeners_.remove(id); }

void Slider::dragTo(Vec2 worldPoint) {
    if (!interactable || !activeAndEnabled() || destroying()) return;
    Transform& t = object().transform();
    Rect r = t.worldRect();
    if (!t.hasRect() || !(r.w > 0)) {
        Log::error("Slider of '" + object().path() + "' has no width to drag along; the drag is skipped");
        return;
    }
    // A point at x 150 on a rect from 100, 200 wide, gives 0.25; points beyond either end count as
    // that end.
    float along = std::clamp((worldPoint.x - r.x) / r.w, 0.0f, 1.0f);
    setValue(lerp(minValue, maxValue, along));
}

void Slider::refreshVisuals() {
    float at = normalizedValue();
    if (SceneObject* fill = fillRect.get()) {
        Transform& ft = fill->transform();
        ft.setAnchors(ft.anchorMin(), {at, ft.anchorMax().y});
    }
    if (SceneObject* handle = handleRect.get()) {
        Transform& ht = handle->transform();
        ht.setAnchors({at, ht.anchorMin().y}, {at, ht.anchorMax().y});
    }
}

void Slider::onEnabled() {
    Selectable::onEnabled();
    refreshVisuals();
}

ZY_REGISTER(Slider, selectableFields<Slider>(), field("minValue", &Slider::minValue),
            field("maxValue", &Slider::maxValue), field("wholeNumbers", &Slider::wholeNumbers),
            field("onValueChanged", &Slider::onValueChanged), field("fillRect", &Slider::fillRect),
            field("handleRect", &Slider::handleRect), field("value", SliderAccess::value))

}  // namespace zy
