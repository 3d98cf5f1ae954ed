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
