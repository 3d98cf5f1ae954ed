#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Lookup.h"
#include "platform/core/Ref.h"

namespace zy {

class Button;
class SceneLoader;
class Text;

// What a level button shows about its level: a lock while it cannot be pressed, a mark once the
// level is passed (its record reached what opens the next level), the best score stored for the
// scene it loads, and, on a tap while locked, the reason on the menu's notice.
class LevelBadge : public Component {
public:
    // The level to pass first; 0 takes it from the button's name ("Button3": level 2).
    int32_t previousLevel = 0;
    // Set in the button's template: the button itself, its loader, the lock picture, the label.
    Ref<Button> button;
    Ref<SceneLoader> loader;
    Ref<SceneObject> lock;
    Ref<SceneObject> passed;
    Ref<Text> best;
    // The menu's notice (a Flash with a child "Text"), shared by all its level buttons.
    Ref<SceneObject> notice;
    Ref<Text> noticeText;

    void startUp() override;
    void frameUpdate() override;
    // Shows why the level is locked ("先過第 2 關") on the notice.
    void ShowLocked();

    // The reason shown for a locked button.
    std::string lockedReason() const;

private:
    void showLock();
    bool lockShown_ = false;
};

}  // namespace zy
