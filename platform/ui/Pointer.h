#pragma once
#include <memory>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace zy {

class Runtime;
class World;
class SceneObject;
class Selectable;
class Slider;

// Pointer routing. Points are in reference pixels, y up.

// The top-most active object under the point with a raycast-target Image or Text, or an enabled
// Selectable. Top-most is drawn last: later in depth-first sibling order, children after their parent.
SceneObject* hitTest(World& world, Vec2 point);

// Whether a tap at the point would reach the control on `control` (nothing drawn over it there).
// True when the pointer is blocked: then nothing can be told.
bool tapReaches(World& world, const SceneObject& control, Vec2 point);

// A click: the nearest control on the hit object or its ancestors takes it. An interactable Button
// is selected and clicked; another interactable control (a slider) is selected. Returns whether a
// control took it. A hit on anything else (a panel's background) stops the click there and clears
// the selection, as does a click on empty space.
bool pointerClick(World& world, Vec2 point);

// The interactable slider whose object (or a part of it, such as its handle) is top-most under the
// point; null otherwise. For dragging.
Slider* sliderAt(World& world, Vec2 point);

// The pointer of one runtime: what a press holds down, what it drags, what it hovers, and whether an
// overlay blocks it. Input drives it from the frame's input step.
class PointerRouting {
public:
    static std::shared_ptr<PointerRouting> makeDefault(Runtime& runtime);
    explicit PointerRouting(Runtime& runtime) : rt_(&runtime) {}

    // While a full-screen overlay shows, game input through these functions is ignored: clicks do
    // nothing and nothing is hit. The overlay handles its own input.
    bool blocked = false;

    // The primary button goes down at p: the control under it shows pressed, takes the click, and a
    // slider starts following the pointer.
    void down(Vec2 p);
    void moved(Vec2 p, bool primaryHeld);
    void up();

private:
    void hover(Vec2 p);
    Runtime* rt_;
    Ref<Slider> dragging_;
    Ref<Selectable> pressed_, hovered_;
};

void setPointerBlocked(Runtime& runtime, bool blocked);
bool pointerBlocked(Runtime& runtime);

}  // namespace zy
