/*
 * Works out which control keys or a gamepad reach next, and passes their input to the selected
 * one. move gives sideways pushes to a selected slider; otherwise findInDirection scores the
 * controls in live_, or falls back to entry when nothing is selected. Both accept only what
 * selectable allows: an active object with a usable, visible control. live_ may hold null holes,
 * and each Selectable stores its own place in it, so the two must change together.
 */
#include "platform/ui/UiSelection.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

Vec2 centerOf(const SceneObject& o) {
    const Transform& t = o.transform();
    return t.hasRect() ? t.worldRect().center() : t.position().xy();
}

// A control no one can see is no place for the selection: shrunk to nothing, or drawn with a
// graphic that is switched off or fully transparent and no label.
bool visible(const SceneObject& o) {
    const Transform& t = o.transform();
    const Vec3 scale = t.lossyScale();
    if (std::fabs(scale.x) < 1e-3f || std::fabs(scale.y) < 1e-3f) return false;
    if (t.hasRect()) {
        const Rect r = t.worldRect();
        // Written as a negated test so that a NaN size also counts as invisible.
        if (!(std::fabs(r.w) > 0.5f && std::fabs(r.h) > 0.5f)) return false;
    }
    const Image* img = o.get<Image>();
    // Without an Image the object counts as visible straight away; labels are looked for only when
    // the Image can't be seen, and only among direct children.
    if (!img || (img->enabled() && img->drawColor().a > 0.01f)) return true;
    for (const SceneObject* c : o.children())
        if (c->activeInHierarchy())
            if (const Text* label = c->get<Text>(); label && label->enabled() && !label->text.empty() && label->color.a > 0.01f)
                return true;
    return false;
}

// The name of the SelectionGroup the object is in, or null.
const std::string* groupOf(const SceneObject& o) {
    // The search starts at the parent and the nearest group wins, so a group on the object itself
    // doesn't count.
    for (const SceneObject* p = o.parent(); p; p = p->parent())
        if (const SelectionGroup* g = p->get<SelectionGroup>()) return &g->name;
    return nullptr;
}

}  // namespace

std::shared_ptr<UiSelection> UiSelection::makeDefault(Runtime& runtime) {
    return std::make_shared<UiSelection>(&runtime.world());
}

void UiSelection::installedIn(Runtime& runtime) {
    if (!world_) world_ = &runtime.world();
}

UiSelection::~UiSelection() {
    // Controls can outlive this service, and must not keep a pointer to it.
    for (Selectable* s : live_)
        if (s) s->listedIn_ = nullptr;
}

void UiSelection::compact() const {
    if (holes_ == 0) return;
    size_t at = 0;
    // Packing in place is sound because at never gets ahead of the entry being read. Order is
    // kept, and each moved control learns its new place.
    for (Selectable* s : live_)
        if (s) s->listedAt_ = at, live_[at++] = s;
    live_.resize(at);
    holes_ = 0;
}

bool UiSelection::selectable(const SceneObject* o) const {
    if (!o || !o->activeInHierarchy() || o->destroyPending()) return false;
    if (world_ && &o->world() != world_) return false;
    for (Selectable* s : o->getAll<Selectable>())
        if (s->interactable && s->activeAndEnabled() && !s->destroying()) return visible(*o);
    return false;
}

SceneObject* UiSelection::entry() const {
    // selectable accepts null, so an unset or unusable firstSelected falls through to the world
    // search.
    if (selectable(firstSelected.get())) return firstSelected.get();
    if (!world_) return nullptr;
    return world_->walk([this](SceneObject& o) { return selectable(&o); });
}

SceneObject* UiSelection::findInDirection(Vec2 dir) const {
    SceneObject* from = selected();
    if (!from) return entry();
    float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // Rejects a zero, NaN or infinite direction before the division below.
    if (!(len > 0) || !std::isfinite(len)) return nullptr;
    Vec2 unit = dir * (1 / len);
    Vec2 origin = centerOf(*from);
    const std::string* group = groupOf(*from);
    SceneObject* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : live_) {
        if (!s) continue;
        SceneObject* o = &s->object();
        if (o == from || !selectable(o)) continue;
        // Groups match by name, so separate groups with one name act as one. From a control
        // outside any group, every control is a candidate.
        if (group) {
            const std::string* theirs = groupOf(*o);
            if (!theirs || *theirs != *group) continue;
        }
        Vec2 d = centerOf(*o) - origin;
        float dist2 = d.x * d.x + d.y * d.y;
        float along = d.x * unit.x + d.y * unit.y;
        // Drops controls behind or exactly square to the direction, and keeps the division below
        // from meeting zero.
        if (dist2 == 0 || along <= 0) continue;
        // along / dist² = cos(angle) / dist: in line and near beats far or off to the side.
        float score = along / dist2;
        // A control 100 straight ahead scores 0.01; one 40 ahead and 80 aside scores 40 / 8000 =
        // 0.005 and loses. Ties keep the earlier entry. The reach test comes after this, so a
        // covered control never displaces a reachable one.
        if (score <= bestScore) continue;
        // A control under a panel is out of reach for keys as for taps.
        if (world_ && o->transform().hasRect() && !tapReaches(*world_, *o, centerOf(*o))) continue;
        best = o, bestScore = score;
    }
    return best;
}

void UiSelection::move(Vec2 dir) {
    // A selected slider takes the sideways moves: the arrows and the pad move its value.
    if (SceneObject* o = selected())
        if (Slider* s = o->get<Slider>(); s && s->interactable && s->enabled() && std::fabs(dir.x) > std::fabs(dir.y)) {
            // The slider takes the push even at the end of its range, so sideways moves don't
            // leave it while it is usable.
            s->step(dir.x > 0 ? 1 : -1);
            return;
        }
    if (SceneObject* o = findInDirection(dir)) select(o);
}

void UiSelection::submit() {
    SceneObject* o = selected();
    if (!o) return;
    if (Button* b = o->get<Button>()) b->click();
    else if (Slider* s = o->get<Slider>()) s->stepAround();
}

void SelectionDefaults::wake() {
    if (!firstSelected) {
        Log::error("SelectionDefaults of '" + object().path() + "' has no firstSelected; nothing is designated");
        return;
    }
    // The service holds one default, so a later SelectionDefaults to wake replaces it.
    runtime().use<UiSelection>().firstSelected = firstSelected;
}

ZY_REGISTER(SelectionDefaults, field("firstSelected", &SelectionDefaults::firstSelected))
ZY_REGISTER(SelectionGroup, field("name", &SelectionGroup::name))

}  // namespace zy
