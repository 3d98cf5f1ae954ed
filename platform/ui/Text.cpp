#include "platform/ui/Text.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"

namespace zy {

void Text::wake() {
    if (!translate) return;
    // Once: a copy of this label carries the translation already.
    text = runtime().use<Catalogue>().tr(text);
    translate = false;
}

ZY_REGISTER(Text, field("text", &Text::text), field("color", &Text::color), field("fontSize", &Text::fontSize),
            field("align", &Text::align), field("valign", &Text::valign), field("wrap", &Text::wrap),
            field("bold", &Text::bold), field("raycastTarget", &Text::raycastTarget),
            field("annotation", &Text::annotation),
            field("readIn", &Text::readIn), field("readAt", &Text::readAt), field("translate", &Text::translate))

}  // namespace zy
