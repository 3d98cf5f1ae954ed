#include "shell/LevelUnlock.h"

#include <initializer_list>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "shell/PlayPace.h"

namespace zy {

const LevelLadder& matchingLadder() {
    static const LevelLadder ladder{1800, {"LX_Game1", "LX_Game2", "LX_Game3", "LX_Game4", "LX_Game5", "LX_Game6",
                                           "LX_Game7", "LX_Game8", "LX_Game9", "LX_Game10", "LX_Game11", "LX_Game12"}};
    return ladder;
}

const LevelLadder& textTextLadder() {
    static const LevelLadder ladder{2000, {"LX_GameTextText", "LX_GameTextText2", "LX_GameTextText3", "LX_GameTextText4",
                                           "LX_GameTextText5", "LX_GameTextText6", "LX_GameTextText7", "LX_GameTextText8",
                                           "LX_GameTextText9"}};
    return ladder;
}

// The short sentences (LX_GameWord5) come before the idioms (LX_GameWord4).
const LevelLadder& wordLadder() {
    static const LevelLadder ladder{600, {"LX_GameWord", "LX_GameWord2", "LX_GameWord3", "LX_GameWord5", "LX_GameWord4",
                                          "LX_GameWord6", "LX_GameWord7"}};
    return ladder;
}

std::optional<LevelStep> levelStep(const std::string& scene) {
    for (const LevelLadder* ladder : {&matchingLadder(), &textTextLadder(), &wordLadder()})
        for (size_t i = 0; i < ladder->scenes.size(); ++i)
            if (ladder->scenes[i] == scene) return LevelStep{ladder, i + 1};
    return std::nullopt;
}

namespace {
// The highest level whose record reached the threshold, 0 when none has; the last level's record
// opens nothing. A level's record is kept under its scene's name, so it stays when the menu moves
// the level; relaxed records never count.
size_t highestPassed(const Prefs& prefs, const LevelLadder& ladder) {
    for (size_t level = ladder.scenes.size() - 1; level >= 1; --level)
        if (prefs.getFloat(highScoreKey(ladder.scenes[level - 1], PlayPace::Normal), 0) >= ladder.threshold) return level;
    return 0;
}
}  // namespace

bool levelOpen(const Prefs& prefs, const LevelLadder& ladder, size_t level) {
    return level == 1 || (level <= ladder.scenes.size() && highestPassed(prefs, ladder) + 1 >= level);
}

void LevelUnlock::startUp() {
    const size_t passed = highestPassed(runtime().use<Prefs>(), ladder_);
    for (size_t i = 0; i < passed && i < buttons_.size(); ++i)
        if (Button* b = buttons_[i]->get()) b->interactable = true;
}

LevelScript::LevelScript()
    : LevelUnlock(matchingLadder(), {&Button2, &Button3, &Button4, &Button5, &Button6, &Button7, &Button8, &Button9,
                                     &Button10, &Button11, &Button12}) {}

LevelScriptS::LevelScriptS()
    : LevelUnlock(textTextLadder(), {&Button2, &Button3, &Button4, &Button5, &Button6, &Button7, &Button8, &Button9}) {}

LevelScriptT::LevelScriptT() : LevelUnlock(wordLadder(), {&Button2, &Button3, &Button4, &Button5, &Button6, &Button7}) {}

// The buttons of levels 2 and up, each found by its own name; a menu may have fewer.
#define ZY_LEVEL_BUTTON(C, n) lookup("Button" #n, &C::Button##n).quiet()

ZY_REGISTER(LevelScript, ZY_LEVEL_BUTTON(LevelScript, 2), ZY_LEVEL_BUTTON(LevelScript, 3), ZY_LEVEL_BUTTON(LevelScript, 4),
            ZY_LEVEL_BUTTON(LevelScript, 5), ZY_LEVEL_BUTTON(LevelScript, 6), ZY_LEVEL_BUTTON(LevelScript, 7),
            ZY_LEVEL_BUTTON(LevelScript, 8), ZY_LEVEL_BUTTON(LevelScript, 9), ZY_LEVEL_BUTTON(LevelScript, 10),
            ZY_LEVEL_BUTTON(LevelScript, 11), ZY_LEVEL_BUTTON(LevelScript, 12))
ZY_REGISTER(LevelScriptS, ZY_LEVEL_BUTTON(LevelScriptS, 2), ZY_LEVEL_BUTTON(LevelScriptS, 3),
            ZY_LEVEL_BUTTON(LevelScriptS, 4), ZY_LEVEL_BUTTON(LevelScriptS, 5), ZY_LEVEL_BUTTON(LevelScriptS, 6),
            ZY_LEVEL_BUTTON(LevelScriptS, 7), ZY_LEVEL_BUTTON(LevelScriptS, 8), ZY_LEVEL_BUTTON(LevelScriptS, 9))
ZY_REGISTER(LevelScriptT, ZY_LEVEL_BUTTON(LevelScriptT, 2), ZY_LEVEL_BUTTON(LevelScriptT, 3),
            ZY_LEVEL_BUTTON(LevelScriptT, 4), ZY_LEVEL_BUTTON(LevelScriptT, 5), ZY_LEVEL_BUTTON(LevelScriptT, 6),
            ZY_LEVEL_BUTTON(LevelScriptT, 7))

}  // namespace zy
