/*
 * Animates position, scale and alpha of an object from the values it had at wake-up. pose computes
 * each frame from those stored values and the elapsed time, never from the current state, so a
 * restart in mid-show does not add up. At the end, or when the object is disabled early, restore
 * puts the stored values back, ready for the next showing.
 */
#include "shell/Flash.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy {

namespace {
Color* colorOf(Component* c) {
    if (auto* t = dynamic_cast<Text*>(c)) return &t->color;
    if (auto* i = dynamic_cast<Image*>(c)) return &i->color;
    return nullptr;
}

// Gathers the whole subtree once, with the colours of that moment. Children added later do not
// fade, and the raw pointers require the listed components to stay alive as long as this one.
void collect(SceneObject& o, std::vector<std::pair<Component*, Color>>& out) {
    for (auto& c : o.components())
        if (Color* k = colorOf(c.get())) out.emplace_back(c.get(), *k);
    for (SceneObject* child : o.children()) collect(*child, out);
}

// A quick overshoot, then rest at 1.
float popCurve(float k) {
    // Runs from 0 at k = 0 to 1 at k = 1, with a peak of about 1.05 near k = 0.64. With popFrom at
    // 0.6 the scale therefore tops out at about 1.02.
    k = std::clamp(k, 0.0f, 1.0f);
    return 1 + 2.2f * (k - 1) * (k - 1) * (k - 1) + 1.2f * (k - 1) * (k - 1);
}
}  // namespace

void Flash::wake() {
    collect(object(), faded_);
    base_ = object().transform().anchoredPosition();
    baseScale_ = object().transform().localScale();
}

void Flash::onEnabled() { Play(); }

void Flash::onDisabled() {
    if (playing_) restore();
    playing_ = false;
}

void Flash::Play() {
    t_ = 0;
    playing_ = true;
    pose(0);
}

void Flash::restore() {
    Transform& tr = object().transform();
    tr.setAnchoredPosition(base_);
    tr.setLocalScale(baseScale_);
    for (auto& [c, k] : faded_)
        if (Color* now = colorOf(c)) *now = k;
}

void Flash::pose(float t) {
    Transform& tr = object().transform();
    const float d = std::max(duration, 1e-3f);
    const float k = std::clamp(t / d, 0.0f, 1.0f);
    // Fast at first, then slowing: half of the time gives 0.75 of the rise.
    const float ease = 1 - (1 - k) * (1 - k);
    tr.setAnchoredPosition({base_.x, base_.y + rise * ease});
    const float s = popTime > 0 && t < popTime ? popFrom + (1 - popFrom) * popCurve(t / popTime) : 1.0f;
    tr.setLocalScale(baseScale_ * s);
    // With duration 1 and fadeOut 0.3 this is 1 until 0.7 s and 0.5 at 0.85 s. It multiplies the
    // stored alpha, so a half-transparent image never becomes more opaque than it was.
    const float alpha = fadeOut > 0 ? std::clamp((d - t) / fadeOut, 0.0f, 1.0f) : 1.0f;
    for (auto& [c, base] : faded_)
        if (Color* now = colorOf(c)) *now = base.withAlpha(base.a * alpha);
}

void Flash::frameUpdate() {
    if (!playing_) return;
    const Clock& clock = runtime().clock();
    t_ += unscaled ? clock.unscaledDeltaTime() : clock.deltaTime();
    if (t_ < duration) return pose(t_);
    // Cleared before the object is hidden, so that onDisabled does not restore a second time.
    playing_ = false;
    restore();
    if (destroyAtEnd) world().destroy(&object());
    else object().setActive(false);
}

ZY_REGISTER(Flash, field("duration", &Flash::duration), field("rise", &Flash::rise), field("popFrom", &Flash::popFrom),
            field("popTime", &Flash::popTime), field("fadeOut", &Flash::fadeOut),
            field("destroyAtEnd", &Flash::destroyAtEnd), field("unscaled", &Flash::unscaled), op("Play", &Flash::Play))

}  // namespace zy
