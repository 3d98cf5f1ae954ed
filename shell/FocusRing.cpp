#include "shell/FocusRing.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiSelection.h"

namespace zy {

void FocusRing::startUp() { show(false); }

// The ring's own Image is shown or hidden, not its object: it goes on following the selection.
void FocusRing::show(bool on) {
    if (Image* img = get<Image>()) img->setEnabled(on);
}

void FocusRing::lateUpdate() {
    UiSelection* sel = runtime().service<UiSelection>();
    SceneObject* target = sel && sel->focusShown() ? sel->selected() : nullptr;
    // Only on what Enter would press now: a control that is there to be seen and pressed.
    const bool usable = target && target != &object() && sel->canSelect(target) && target->transform().hasRect();
    if (!usable) return show(false);
    // The board's cursor marks its cards itself; a button on a panel over the board gets the ring.
    const SceneObject* cursor = boardCursor.get();
    if (cursor && cursor->activeInHierarchy() && cursor->transform().hasRect()) {
        const Vec2 c = cursor->transform().worldRect().center();
        const Rect on = target->transform().worldRect();
        if (c.x >= on.x && c.x <= on.x + on.w && c.y >= on.y && c.y <= on.y + on.h) return show(false);
    }
    Transform& t = object().transform();
    const SceneObject* parent = object().parent();
    const Rect r = target->transform().worldRect();
    const Rect p = parent && parent->transform().hasRect() ? parent->transform().worldRect() : Rect{0, 0, 0, 0};
    t.setHasRect(true);
    t.setAnchors({0, 0}, {0, 0});
    t.setPivot({0.5f, 0.5f});
    t.setLocalScale({1, 1, 1});
    t.setLocalRotation({0, 0, 0});
    t.setSizeDelta({r.w + 2 * margin, r.h + 2 * margin});
    t.setAnchoredPosition({r.x + r.w / 2 - p.x, r.y + r.h / 2 - p.y});
    show(true);
}

ZY_REGISTER(FocusRing, field("margin", &FocusRing::margin), field("boardCursor", &FocusRing::boardCursor))

}  // namespace zy
