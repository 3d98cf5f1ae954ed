#include "shell/LevelUnlock.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"

namespace zy {

namespace {
std::vector<std::string> recordKeys(const std::string& prefix, const std::string& first, int levels) {
    std::vector<std::string> keys{first};
    for (int level = 2; level <= levels; ++level) keys.push_back(prefix + std::to_string(level) + "HighScore");
    return keys;
}
}  // namespace

void LevelUnlock::startUp() {
    const Prefs& prefs = runtime().use<Prefs>();
    size_t passed = 0;  // highest level whose record reached the threshold
    for (size_t level = keys_.size(); level >= 1; --level)
        if (prefs.getFloat(keys_[level - 1], 0) >= threshold_) {
            passed = level;
            break;
        }
    for (size_t i = 0; i < passed && i < buttons_.size(); ++i)
        if (Button* b = buttons_[i]->get()) b->interactable = true;
}

// Level 1 of the matching menu carries a digit; levels 1 of the other two menus do not.
LevelScript::LevelScript()
    : LevelUnlock(1800, recordKeys("LX_Game", "LX_Game1HighScore", 9),
                  {&Button2, &Button3, &Button4, &Button5, &Button6, &Button7, &Button8, &Button9, &Button10}) {}

LevelScriptS::LevelScriptS()
    : LevelUnlock(2000, recordKeys("LX_GameTextText", "LX_GameTextTextHighScore", 4),
                  {&Button2, &Button3, &Button4, &Button5}) {}

LevelScriptT::LevelScriptT()
    : LevelUnlock(600, recordKeys("LX_GameWord", "LX_GameWordHighScore", 5),
                  {&Button2, &Button3, &Button4, &Button5, &Button6}) {}

// The buttons of levels 2 and up, each found by its own name; a menu may have fewer.
#define ZY_LEVEL_BUTTON(C, n) lookup("Button" #n, &C::Button##n).quiet()

ZY_REGISTER(LevelScript, ZY_LEVEL_BUTTON(LevelScript, 2), ZY_LEVEL_BUTTON(LevelScript, 3), ZY_LEVEL_BUTTON(LevelScript, 4),
            ZY_LEVEL_BUTTON(LevelScript, 5), ZY_LEVEL_BUTTON(LevelScript, 6), ZY_LEVEL_BUTTON(LevelScript, 7),
            ZY_LEVEL_BUTTON(LevelScript, 8), ZY_LEVEL_BUTTON(LevelScript, 9), ZY_LEVEL_BUTTON(LevelScript, 10))
ZY_REGISTER(LevelScriptS, ZY_LEVEL_BUTTON(LevelScriptS, 2), ZY_LEVEL_BUTTON(LevelScriptS, 3),
            ZY_LEVEL_BUTTON(LevelScriptS, 4), ZY_LEVEL_BUTTON(LevelScriptS, 5))
ZY_REGISTER(LevelScriptT, ZY_LEVEL_BUTTON(LevelScriptT, 2), ZY_LEVEL_BUTTON(LevelScriptT, 3),
            ZY_LEVEL_BUTTON(LevelScriptT, 4), ZY_LEVEL_BUTTON(LevelScriptT, 5), ZY_LEVEL_BUTTON(LevelScriptT, 6))

}  // namespace zy
