/*
 * Finds what lies under a point and sends presses, drags and hovering to it. hitTest() picks the
 * front-most surface, and controlAbove() climbs from there to the control that owns it, so a press
 * on a button's label reaches the button. PointerRouting keeps the pressed, dragged and hovered
 * controls between calls: down() sets the first two, moved() uses them and up() clears them. While
 * `blocked` is set, hit tests find nothing.
 */
#include "platform/ui/Pointer.h"

#include <vector>

#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {

bool usable(const Component* c) { return c && c->activeAndEnabled() && !c->destroying(); }

// One usable component is enough. A Selectable counts even when it is not interactable, so a
// disabled control still covers what is behind it.
bool isSurface(const SceneObject& o) {
    for (auto& c : o.components()) {
        Component* p = c.get();
        if (!usable(p)) continue;
        if (auto* img = dynamic_cast<Image*>(p); img && img->raycastTarget) return true;
        if (auto* txt = dynamic_cast<Text*>(p); txt && txt->raycastTarget) return true;
        if (dynamic_cast<Selectable*>(p)) return true;
    }
    return false;
}

// The nearest selectable on the object or an ancestor; a non-interactable one still counts as found.
Selectable* controlAbove(SceneObject* o) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && usable(s)) return s;
    return nullptr;
}

bool blockedIn(World& world) {
    // A runtime without a PointerRouting counts as not blocked.
    PointerRouting* r = world.runtime().service<PointerRouting>();
    return r && r->blocked;
}

}  // namespace

SceneObject* hitTest(World& world, Vec2 point) {
    if (blockedIn(world)) return nullptr;
    // Front to back: the first surface under the point is the one drawn on top.
    return world.walk(
        [point](SceneObject& o) {
            // An object waiting for destruction is still in the tree; returning false lets the
            // walk go on to what is behind it.
            if (o.destroyPending()) return false;
            const Transform& t = o.transform();
            return t.hasRect() && isSurface(o) && t.worldRect().contains(point);
        },
        true, World::Order::FrontToBack);
}

bool tapReaches(World& world, const SceneObject& control, Vec2 point) {
    if (blockedIn(world)) return true;
    SceneObject* hit = hitTest(world, point);
    Selectable* reached = hit ? controlAbove(hit) : nullptr;
    return reached && &reached->object() == &control;
}

bool pointerClick(World& world, Vec2 point) {
    if (blockedIn(world)) return false;
    UiSelection& selection = world.runtime().use<UiSelection>();
    SceneObject* hit = hitTest(world, point);
    Selectable* control = hit ? controlAbove(hit) : nullptr;
    // A click on empty space comes here with a null control, and the cast below then gives null as
    // well.
    if (!control || !control->interactable) {
        selection.select(nullptr);
        if (auto* locked = dynamic_cast<Button*>(control)) locked->lockedClick();
        return false;
    }
    // Selected before the click, so a click handler that changes the selection has the last word.
    selection.select(&control->object());
    if (auto* button = dynamic_cast<Button*>(control)) button->click();
    return true;
}

Slider* sliderAt(World& world, Vec2 point) {
    SceneObject* hit = hitTest(world, point);
    auto* slider = dynamic_cast<Slider*>(hit ? controlAbove(hit) : nullptr);
    return slider && slider->interactable ? slider : nullptr;
}

std::shared_ptr<PointerRouting> PointerRouting::makeDefault(Runtime& runtime) {
    return std::make_shared<PointerRouting>(runtime);
}

// Each step does its own hit test, because a click handler may move, hide or destroy what was
// under the point. The slider is therefore looked up last, and it jumps to the press point at
// once.
void PointerRouting::down(Vec2 p) {
    World& world = rt_->world();
    if (SceneObject* hit = hitTest(world, p))
        if (Selectable* s = controlAbove(hit); s && s->interactable) {
            s->setPressed(true);
            pressed_.reset(s);
        }
    pointerClick(world, p);
    if (Slider* slider = sliderAt(world, p)) {
        dragging_.reset(slider);
        slider->dragTo(p);
    }
}

void PointerRouting::moved(Vec2 p, bool primaryHeld) {
    if (primaryHeld)
        if (Slider* s = dragging_.get()) s->dragTo(p);
    hover(p);
}

void PointerRouting::up() {
    // Resets the control that took the press, wherever the pointer is now.
    if (Selectable* s = pressed_.get()) s->setPressed(false);
    pressed_.reset();
    dragging_.reset();
}

void PointerRouting::hover(Vec2 p) {
    SceneObject* hit = hitTest(rt_->world(), p);
    Selectable* s = hit ? controlAbove(hit) : nullptr;
    // Moving within one control, or over none, changes nothing.
    if (hovered_.get() == s) return;
    if (Selectable* old = hovered_.get()) old->setHovered(false);
    hovered_.reset(s);
    if (s) s->setHovered(true);
}

void setPointerBlocked(Runtime& runtime, bool blocked) { runtime.use<PointerRouting>().blocked = blocked; }
bool pointerBlocked(Runtime& runtime) { return runtime.use<PointerRouting>().blocked; }

}  // namespace zy
