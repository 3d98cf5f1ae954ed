#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Align.h"

namespace zy {

// Text placed in the scene rather than in a rect, drawn flat at its object's world position.
class TextMesh : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float fontSize = 36;
    HAlign align = HAlign::Center;

    // Share of the text's width left of the object's position: 0 for left, 0.5 centre, 1 right.
    float anchorX() const { return alignFraction(align); }
};

}  // namespace zy
