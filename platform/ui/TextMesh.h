#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace zy {

// Text placed in the scene rather than in a rect, drawn flat at its object's world position.
class TextMesh : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float fontSize = 36;
    std::string align = "center";  // left|center|right

    // Share of the text's width left of the object's position: 0 for left, 0.5 centre, 1 right.
    float anchorX() const;

    void wake() override;
};

}  // namespace zy
