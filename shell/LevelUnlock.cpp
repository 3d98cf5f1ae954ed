#include "shell/LevelUnlock.h"

#include <initializer_list>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "shell/PlayPace.h"

namespace zy {

// The scenes of the levels in menu order (Button1, Button2, ...): content/scenes/LX_Menu*.scene.yaml
// lists the same order, which tests/shell_progress.cpp holds them to. Beginners start with 注音
// (the symbols, then the finals), then the animals, numbers and time, places before the school's
// tools.
const LevelLadder& matchingLadder() {
    static const LevelLadder ladder{1800, {"LX_GameZhuyin", "LX_GameZhuyin2", "LX_Game1", "LX_Game11", "LX_Game2", "LX_Game3", "LX_Game12", "LX_Game6",
                                           "LX_Game4", "LX_Game5", "LX_Game7", "LX_Game8", "LX_Game9", "LX_Game10"}};
    return ladder;
}

// The tones and 注音 before pinyin, for children; family, time and the everyday words before the
// measure words; the Simplified forms last.
const LevelLadder& textTextLadder() {
    static const LevelLadder ladder{2000, {"LX_GameTones", "LX_GameTextText4", "LX_GameTextText", "LX_GameTextText2", "LX_GameTextText6",
                                           "LX_GameTextText7", "LX_GameTextText10", "LX_GameTextText3", "LX_GameTextText11",
                                           "LX_GameTextText8", "LX_GameTextText9", "LX_GameTextText5"}};
    return ladder;
}

// The short sentences (LX_GameWord5), questions and everyday sentences come before the idioms
// (LX_GameWord4), which are last.
const LevelLadder& wordLadder() {
    static const LevelLadder ladder{600, {"LX_GameWord", "LX_GameWord2", "LX_GameWord3", "LX_GameWord5", "LX_GameWord6",
                                          "LX_GameWord7", "LX_GameWord4"}};
    return ladder;
}

std::optional<LevelStep> levelStep(const std::string& scene) {
    for (const LevelLadder* ladder : {&matchingLadder(), &textTextLadder(), &wordLadder()})
        for (size_t i = 0; i < ladder->scenes.size(); ++i)
            if (ladder->scenes[i] == scene) return LevelStep{ladder, i + 1};
    return std::nullopt;
}

// A level opens when the level before it in the menu has a record of at least the threshold, and
// stays open once it has a record of its own (a game was played in it, so it was open). Going by
// each level's own neighbour rather than by the highest level passed is what lets a menu change
// its order: records kept from the old order open no level whose new neighbour was not passed.
// Relaxed records never count.
bool levelOpen(const Prefs& prefs, const LevelLadder& ladder, size_t level) {
    if (level == 1) return true;
    if (level > ladder.scenes.size()) return false;
    auto record = [&](size_t k) { return prefs.getFloat(highScoreKey(ladder.scenes[k - 1], PlayPace::Normal), 0); };
    return record(level - 1) >= ladder.threshold || record(level) > 0;
}

void LevelUnlock::startUp() {
    const Prefs& prefs = runtime().use<Prefs>();
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (levelOpen(prefs, ladder_, i + 2))
            if (Button* b = buttons_[i]->get()) b->interactable = true;
}

LevelScript::LevelScript()
    : LevelUnlock(matchingLadder(), {&Button2, &Button3, &Button4, &Button5, &Button6, &Button7, &Button8, &Button9,
                                     &Button10, &Button11, &Button12, &Button13, &Button14}) {}

LevelScriptS::LevelScriptS()
    : LevelUnlock(textTextLadder(), {&Button2, &Button3, &Button4, &Button5, &Button6, &Button7, &Button8, &Button9,
                                     &Button10, &Button11, &Button12}) {}

LevelScriptT::LevelScriptT() : LevelUnlock(wordLadder(), {&Button2, &Button3, &Button4, &Button5, &Button6, &Button7}) {}

// The buttons of levels 2 and up, each found by its own name; a menu may have fewer.
#define ZY_LEVEL_BUTTON(C, n) lookup("Button" #n, &C::Button##n).quiet()

ZY_REGISTER(LevelScript, ZY_LEVEL_BUTTON(LevelScript, 2), ZY_LEVEL_BUTTON(LevelScript, 3), ZY_LEVEL_BUTTON(LevelScript, 4),
            ZY_LEVEL_BUTTON(LevelScript, 5), ZY_LEVEL_BUTTON(LevelScript, 6), ZY_LEVEL_BUTTON(LevelScript, 7),
            ZY_LEVEL_BUTTON(LevelScript, 8), ZY_LEVEL_BUTTON(LevelScript, 9), ZY_LEVEL_BUTTON(LevelScript, 10),
            ZY_LEVEL_BUTTON(LevelScript, 11), ZY_LEVEL_BUTTON(LevelScript, 12), ZY_LEVEL_BUTTON(LevelScript, 13),
            ZY_LEVEL_BUTTON(LevelScript, 14))
ZY_REGISTER(LevelScriptS, ZY_LEVEL_BUTTON(LevelScriptS, 2), ZY_LEVEL_BUTTON(LevelScriptS, 3),
            ZY_LEVEL_BUTTON(LevelScriptS, 4), ZY_LEVEL_BUTTON(LevelScriptS, 5), ZY_LEVEL_BUTTON(LevelScriptS, 6),
            ZY_LEVEL_BUTTON(LevelScriptS, 7), ZY_LEVEL_BUTTON(LevelScriptS, 8), ZY_LEVEL_BUTTON(LevelScriptS, 9),
            ZY_LEVEL_BUTTON(LevelScriptS, 10), ZY_LEVEL_BUTTON(LevelScriptS, 11), ZY_LEVEL_BUTTON(LevelScriptS, 12))
ZY_REGISTER(LevelScriptT, ZY_LEVEL_BUTTON(LevelScriptT, 2), ZY_LEVEL_BUTTON(LevelScriptT, 3),
            ZY_LEVEL_BUTTON(LevelScriptT, 4), ZY_LEVEL_BUTTON(LevelScriptT, 5), ZY_LEVEL_BUTTON(LevelScriptT, 6),
            ZY_LEVEL_BUTTON(LevelScriptT, 7))

}  // namespace zy
