#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class Button;

// Opens the level buttons of a menu from the stored records of earlier levels. LevelScript,
// LevelScriptS and LevelScriptT differ only in their keys, threshold and number of buttons, and
// live in this file pair.
class LevelUnlock : public Component {
public:
    void startUp() override;

protected:
    // keys[k - 1] is the record of level k, the last level's too; buttons[i] is the member Button<i + 2>,
    // found before start-up.
    LevelUnlock(float threshold, std::vector<std::string> keys, std::vector<Ref<Button>*> buttons)
        : threshold_(threshold), keys_(std::move(keys)), buttons_(std::move(buttons)) {}

private:
    float threshold_;
    std::vector<std::string> keys_;
    std::vector<Ref<Button>*> buttons_;
};

class LevelScript : public LevelUnlock {
public:
    Ref<Button> Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10, Button11, Button12;
    LevelScript();
};

class LevelScriptS : public LevelUnlock {
public:
    Ref<Button> Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10, Button11;
    LevelScriptS();
};

class LevelScriptT : public LevelUnlock {
public:
    Ref<Button> Button2, Button3, Button4, Button5, Button6, Button7;
    LevelScriptT();
};

}  // namespace zy
