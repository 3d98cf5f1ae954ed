/*
 * Swaps a label's key for its translation when it wakes, and shortens very long text to a prefix
 * fit for drawing.
 */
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

std::string_view drawnText(std::string_view text) {
    if (text.size() <= kMaxDrawnTextBytes) return text;
    // A continuation byte at the cut means a character straddles it, so end backs up to that
    // character's first byte: one starting at 4095 is dropped whole. The result views the caller's
    // bytes.
    size_t end = kMaxDrawnTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

ZY_REGISTER(Text, field("text", &Text::text), field("color", &Text::color), field("fontSize", &Text::fontSize),
            field("align", &Text::align), field("valign", &Text::valign), field("wrap", &Text::wrap),
            field("bold", &Text::bold), field("raycastTarget", &Text::raycastTarget),
            field("annotation", &Text::annotation),
            field("readIn", &Text::readIn), field("readAt", &Text::readAt), field("translate", &Text::translate))

}  // namespace zy
