#include "platform/ui/Text.h"

#include "platform/core/Registry.h"

namespace zy {

ZY_REGISTER(Text, field("text", &Text::text), field("color", &Text::color), field("fontSize", &Text::fontSize),
            field("align", &Text::align), field("valign", &Text::valign), field("wrap", &Text::wrap),
            field("bold", &Text::bold), field("raycastTarget", &Text::raycastTarget),
            field("annotation", &Text::annotation),
            field("readIn", &Text::readIn), field("readAt", &Text::readAt))

}  // namespace zy
