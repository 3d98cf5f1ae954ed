/*
 * Fills in a level button's best score and passed mark once at start-up, then keeps its lock
 * picture in step with the button every frame. The loader's scene name leads to both the stored
 * record and the ladder whose threshold that record must reach. ShowLocked puts the text of
 * lockedReason on the shared notice.
 */
#include "shell/LevelBadge.h"

#include <charconv>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "shell/LevelUnlock.h"
#include "shell/SceneLoader.h"

namespace zy {

// A positive previousLevel wins over the name. "Button3" gives n = 3 and so level 2, while
// "Button1" or "Button3x" ends below 1 and gets the general text.
std::string LevelBadge::lockedReason() const {
    int32_t level = previousLevel;
    if (level <= 0) {
        const std::string& name = object().name();
        const std::string_view prefix = "Button";
        int n = 0;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            const char* first = name.data() + prefix.size();
            const char* last = name.data() + name.size();
            auto [end, ec] = std::from_chars(first, last, n);
            if (ec != std::errc() || end != last) n = 0;
        }
        level = n - 1;
    }
    return level >= 1 ? "先過第 " + formatInt(level) + " 關" : "這一關還沒開放";
}

void LevelBadge::startUp() {
    const SceneLoader* l = loader.get();
    // Relaxed records are kept under another key, so they neither show here nor earn the mark.
    const float record = l && !l->levelName.empty() ? runtime().use<Prefs>().getFloat(l->levelName + "HighScore", 0) : 0;
    if (Text* t = best.get()) t->text = record > 0 ? "最高 " + formatNumber(record) : "";
    if (SceneObject* mark = passed.get()) {
        const std::optional<LevelStep> step = l ? levelStep(l->levelName) : std::nullopt;
        mark->setActive(step && record >= step->ladder->threshold);
    }
    showLock();
}

// Every frame: the menu's unlocking component opens buttons at its own start-up.
void LevelBadge::frameUpdate() { showLock(); }

void LevelBadge::showLock() {
    const Button* b = button.get();
    const bool locked = b && !b->interactable;
    // The first call sets the lock whatever its state; later ones touch it only on a change.
    if (SceneObject* l = lock.get(); l && (l->activeSelf() != locked || !lockShown_)) l->setActive(locked);
    lockShown_ = true;
}

void LevelBadge::ShowLocked() {
    SceneObject* n = notice.get();
    if (!n) return;
    if (Text* t = noticeText.get()) t->text = lockedReason();
    // Switched off first so that a repeated tap activates the notice afresh.
    if (n->activeSelf()) n->setActive(false);
    n->setActive(true);
}

ZY_REGISTER(LevelBadge, field("previousLevel", &LevelBadge::previousLevel), field("button", &LevelBadge::button),
            field("loader", &LevelBadge::loader), field("lock", &LevelBadge::lock), field("passed", &LevelBadge::passed),
            field("best", &LevelBadge::best),
            field("notice", &LevelBadge::notice), op("ShowLocked", &LevelBadge::ShowLocked),
            child(&LevelBadge::notice, "Text", &LevelBadge::noticeText))

}  // namespace zy
