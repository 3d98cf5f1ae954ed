#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class Button;
class Prefs;

// The levels of one menu in the order they open, and the record that opens the next one. The
// menus open their buttons by it, and the ending panels tell the player what a game did to it.
struct LevelLadder {
    float threshold;
    std::vector<std::string> scenes;  // level 1 first
};

// Where a scene stands: level 1 and up of its ladder.
struct LevelStep {
    const LevelLadder* ladder;
    size_t level;
    bool last() const { return level >= ladder->scenes.size(); }
};

// The game's three ladders: pictures, words, scrambled words.
const LevelLadder& matchingLadder();
const LevelLadder& textTextLadder();
const LevelLadder& wordLadder();
// nullopt for a scene on no ladder (the featured level, the quiz).
std::optional<LevelStep> levelStep(const std::string& scene);
// As its menu shows it: level 1 always, level k once the record of level k - 1 has reached the
// threshold, or once level k has a record of its own (a game was played in it, so it was open).
bool levelOpen(const Prefs& prefs, const LevelLadder& ladder, size_t level);

// Opens the level buttons of a menu from the stored records of earlier levels. LevelScript,
// LevelScriptS and LevelScriptT differ only in their keys, threshold and number of buttons, and
// live in this file pair.
class LevelUnlock : public Component {
public:
    void startUp() override;

protected:
    // buttons[i] is the member Button<i + 2>, found before start-up.
    LevelUnlock(const LevelLadder& ladder, std::vector<Ref<Button>*> buttons) : ladder_(ladder), buttons_(std::move(buttons)) {}

private:
    const LevelLadder& ladder_;
    std::vector<Ref<Button>*> buttons_;
};

class LevelScript : public LevelUnlock {
public:
    Ref<Button> Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10, Button11, Button12, Button13,
        Button14;
    LevelScript();
};

class LevelScriptS : public LevelUnlock {
public:
    Ref<Button> Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10, Button11, Button12;
    LevelScriptS();
};

class LevelScriptT : public LevelUnlock {
public:
    Ref<Button> Button2, Button3, Button4, Button5, Button6, Button7;
    LevelScriptT();
};

}  // namespace zy
