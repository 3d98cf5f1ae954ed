#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/services/Assets.h"
#include "platform/ui/AssetCodecs.h"

namespace zy {

struct ImageAccess;

// Nine-slice insets in the sprite's own pixels: the four corners keep their size, the edges stretch
// along one axis and the middle along both. All zero: the sprite stretches as a whole.
struct ImageBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
    bool operator==(const ImageBorder&) const = default;
};

// One number for every side, or [left, bottom, right, top].
template <>
struct FieldCodec<ImageBorder> {
    static std::string kind() { return "border [left, bottom, right, top]"; }
    static bool decode(const Value& v, DecodeContext& ctx, ImageBorder& out) {
        if (v.kind == Value::Kind::Number) {
            float f = static_cast<float>(v.number);
            out = {f, f, f, f};
        } else {
            float f[4] = {0, 0, 0, 0};
            if (!detail::numbers(v, ctx, f, 4, 4, "a border: one number or [left, bottom, right, top]")) return false;
            out = {f[0], f[1], f[2], f[3]};
        }
        if (out.left < 0 || out.bottom < 0 || out.right < 0 || out.top < 0) {
            ctx.error(v.line, "a border cannot be negative");
            return false;
        }
        return true;
    }
};

// A picture (or a plain colour without a sprite) filling its object's rect; the rect's edge offsets
// are the transform's offsetMin / offsetMax.
class Image : public Component {
public:
    enum class Fill { None, Horizontal, Vertical, Radial };

    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    Color materialColor{1, 1, 1, 1};
    Fill fillMethod = Fill::None;
    // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool raycastTarget = true;
    // Sliced drawing (rounded cards and buttons that keep their corners at any size).
    ImageBorder border;
    // Reference pixels per sprite pixel for the corners: 0.5 draws a 48-pixel corner 24 pixels wide.
    float borderScale = 1;

    // Always within 0..1.
    float fillAmount() const;
    void setFillAmount(float amount);

    // color × materialColor × the tint of a control on the same object, for drawing.
    Color drawColor() const;

private:
    friend struct ImageAccess;
    float fillAmount_ = 1;
};

template <>
struct EnumNames<Image::Fill> {
    static constexpr std::string_view what = "fill method";
    static constexpr EnumName<Image::Fill> names[] = {{Image::Fill::None, "none"},
                                                      {Image::Fill::Horizontal, "horizontal"},
                                                      {Image::Fill::Vertical, "vertical"},
                                                      {Image::Fill::Radial, "radial"}};
};

}  // namespace zy
