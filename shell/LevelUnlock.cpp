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
    World& w = world();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        SceneObject* o = w.find("Button" + std::to_string(i + 2));
        buttons_[i]->reset(o ? o->get<Button>() : nullptr);
    }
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

ZY_REGISTER(LevelScript)
ZY_REGISTER(LevelScriptS)
ZY_REGISTER(LevelScriptT)

}  // namespace zy
