/*
 * Keeps the fill amount within 0..1 and combines the colours an image is drawn with, multiplying
 * them channel by channel.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registry.h"
#include "platform/ui/Selectable.h"

namespace zy {

// Image's friend, through which the registration below reaches the private fillAmount_; values
// loaded that way bypass setFillAmount.
struct ImageAccess {
    static constexpr auto fillAmount = &Image::fillAmount_;
};

namespace {
// NaN is tested first because it fails both comparisons in std::clamp and would come out
// unchanged.
float clamp01(float v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0f, 1.0f); }

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

// Clamped on read too: scene data writes the member directly.
float Image::fillAmount() const { return clamp01(fillAmount_); }
void Image::setFillAmount(float amount) { fillAmount_ = clamp01(amount); }

Color Image::drawColor() const {
    Color c = multiply(color, materialColor);
    // Looked up on each call, so a changed tint shows without the image being told.
    if (auto* s = object().get<Selectable>()) c = multiply(c, s->currentTint());
    return c;
}

ZY_REGISTER(Image, field("sprite", &Image::sprite), field("color", &Image::color),
            field("materialColor", &Image::materialColor), field("fillMethod", &Image::fillMethod),
            field("fillOrigin", &Image::fillOrigin), field("fillClockwise", &Image::fillClockwise),
            field("preserveAspect", &Image::preserveAspect), field("raycastTarget", &Image::raycastTarget),
            field("border", &Image::border), field("borderScale", &Image::borderScale),
            field("fillAmount", ImageAccess::fillAmount))

}  // namespace zy
