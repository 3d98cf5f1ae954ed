#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Align.h"
#include "platform/ui/Annotation.h"

namespace zy {

// The most of any text that is laid out and drawn, in bytes: screens full, where the layout of a
// whole book would hold the game for minutes. Cut at a character boundary.
inline constexpr size_t kMaxDrawnTextBytes = 4096;
std::string_view drawnText(std::string_view text);

// A text label laid out inside its object's rect.
class Text : public Component {
public:
    std::string text;
    Color color{0, 0, 0, 1};
    float fontSize = 36;
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    bool wrap = true;
    bool bold = false;
    bool raycastTarget = false;
    Annotation annotation = Annotation::Setting;
    // The text this label's characters are read in, and where in it they stand (bytes): a letter
    // of a scrambled word is annotated as its word reads it (行 of 銀行: ㄏㄤˊ). Empty: the label's own text.
    std::string readIn;
    int32_t readAt = 0;
    // The text is the English key of one of the game's own texts: shown in the interface language.
    bool translate = false;

    void wake() override;

    // Where the text sits in its rect: 0 = left / bottom edge, 1 = right / top edge (y grows upwards).
    float alignX() const { return alignFraction(align); }
    float alignY() const { return alignFraction(valign); }
};

}  // namespace zy
