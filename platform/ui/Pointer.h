#pragma once
#include "platform/core/Math.h"

namespace zy {

class World;
class SceneObject;
class Slider;

// Pointer routing shared by the desktop and headless drivers. Points are in reference pixels, y up.

// The top-most active object under the point with a raycast-target Image or Text, or an enabled
// Selectable. Top-most is drawn last: later in depth-first sibling order, children after their parent.
SceneObject* hitTest(World& world, Vec2 point);

// A click: the nearest control on the hit object or its ancestors takes it. An interactable Button
// is selected and clicked; another interactable control (a slider) is selected. Returns whether a
// control took it. A hit on anything else (a panel's background) stops the click there and clears
// the selection, as does a click on empty space.
bool pointerClick(World& world, Vec2 point);

// The interactable slider whose object (or a part of it, such as its handle) is top-most under the
// point; null otherwise. For dragging.
Slider* sliderAt(World& world, Vec2 point);

// While a full-screen overlay shows, game input through these functions is ignored: clicks do
// nothing and nothing is hit. The overlay handles its own input.
void setPointerBlocked(bool blocked);
bool pointerBlocked();

}  // namespace zy
