#include "platform/ui/Text.h"

#include "platform/core/Registry.h"
#include "platform/ui/Choice.h"

namespace zy {
namespace {
constexpr std::string_view kAlign[] = {"center", "left", "right"};
constexpr float kAlignX[] = {0.5f, 0, 1};
constexpr std::string_view kValign[] = {"middle", "top", "bottom"};
constexpr float kAlignY[] = {0.5f, 1, 0};
}  // namespace

float Text::alignX() const { return kAlignX[choiceIndex(align, kAlign)]; }
float Text::alignY() const { return kAlignY[choiceIndex(valign, kValign)]; }

void Text::wake() {
    checkChoice(*this, "align", align, kAlign);
    checkChoice(*this, "valign", valign, kValign);
}

ZY_REGISTER(Text, field("text", &Text::text), field("color", &Text::color), field("fontSize", &Text::fontSize),
            field("align", &Text::align), field("valign", &Text::valign), field("wrap", &Text::wrap),
            field("bold", &Text::bold), field("raycastTarget", &Text::raycastTarget))

}  // namespace zy
