#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace zy {

class Runtime;
class SceneObject;
class Selectable;
class World;

// Which control keyboard and gamepad input act on. Game code reaches it through
// runtime().use<UiSelection>(); it serves the world it was made for, or else that of the runtime it
// is installed in.
class UiSelection {
public:
    static std::shared_ptr<UiSelection> makeDefault(Runtime& runtime);
    explicit UiSelection(World* world) : world_(world) {}
    void installedIn(Runtime& runtime);
    ~UiSelection();
    UiSelection(const UiSelection&) = delete;
    UiSelection& operator=(const UiSelection&) = delete;

    // None once the selected object is destroyed.
    SceneObject* selected() const { return selected_.get(); }
    // Null clears.
    void select(SceneObject* o) { selected_.reset(o); }

    // Whether the selection is shown: keys and gamepads show it, a pointer press or a touch hides
    // it, so that a mouse player never sees a control lit up that the keyboard would act on.
    bool focusShown() const { return focusShown_; }
    void showFocus(bool on) { focusShown_ = on; }

    // Where navigation starts when nothing is selected; a scene sets it with SelectionDefaults.
    Ref<SceneObject> firstSelected;

    // The control that moving in `dir` from the selection reaches: among active, enabled,
    // interactable, visible selectables within 90° of `dir`, the best by alignment over distance
    // (controls in line and near win). From inside a SelectionGroup only controls of a group of the
    // same name are reached (a board's arrows stay on the board). With nothing selected:
    // firstSelected if it can be selected, else the first selectable in scene order. Null when
    // there is none.
    SceneObject* findInDirection(Vec2 dir) const;
    // Selects what findInDirection finds; keeps the selection when nothing is found.
    void move(Vec2 dir);
    // Clicks the selected object's Button, if any.
    void submit();
    // Whether keys could select `o` now, and Enter would press it: active, enabled, interactable
    // and to be seen (a size, a scale, and a graphic that is not hidden or fully transparent).
    bool canSelect(const SceneObject* o) const { return selectable(o); }

    // Every selectable of this runtime that is enabled and active, in the order they became so.
    const std::vector<Selectable*>& live() const {
        compact();
        return live_;
    }

private:
    friend class Selectable;
    bool selectable(const SceneObject* o) const;
    SceneObject* entry() const;

    // A control that leaves only clears its place, so a scene of many unloads in linear time; the
    // places close up once they are half the list, or when it is read.
    void compact() const;

    World* world_;
    Ref<SceneObject> selected_;
    mutable std::vector<Selectable*> live_;
    mutable size_t holes_ = 0;
    bool focusShown_ = false;
};

// Marks a container whose controls the arrows do not leave: moving from one of them reaches only
// controls inside a group of the same `name` (the two halves of a matching board share one).
class SelectionGroup : public Component {
public:
    std::string name = "board";
};

// Designates the first-selected control of its scene when it wakes.
class SelectionDefaults : public Component {
public:
    Ref<SceneObject> firstSelected;
    void wake() override;
};

}  // namespace zy
