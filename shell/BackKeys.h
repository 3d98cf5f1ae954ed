#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class Button;

// What the back key (escape, a gamepad's B, a phone's back) does is decided by the scene: every
// component below is a back handler, and of those that can act, only the one drawn frontmost acts
// when the key is released. So a settings panel open over the start menu closes instead of the
// game quitting under it.
class BackHandler : public Component {
public:
    void frameUpdate() override;
    // Active and able to act now.
    virtual bool usable() const { return enabled() && object().activeInHierarchy(); }

protected:
    BackHandler() = default;
    virtual void back() = 0;
};

// Quits the application. The two scene-facing names, backButton and HandlingBack, are the same
// behaviour and share this file pair.
class BackKeyQuit : public BackHandler {
protected:
    BackKeyQuit() = default;
    void back() override;
};

class backButton : public BackKeyQuit {};
class HandlingBack : public BackKeyQuit {};

// One step back: clicks `button` (a panel's close or main-menu button; only while it can be
// pressed), else loads `levelName` (a level menu's way back to the start menu). With neither it
// takes the key and does nothing, as a pause menu that must be left by its own buttons.
class BackKey : public BackHandler {
public:
    Ref<Button> button;
    std::string levelName;

    bool usable() const override;

protected:
    void back() override;
};

// The start menu's back key asks before the game quits: it shows `panel` (要離開遊戲嗎？), whose
// 離開 calls Quit and 繼續玩 Stay, and whose own backButton quits on a second press. Where the app
// cannot quit (a browser tab) there is nothing to ask, and the key passes on.
class QuitQuestion : public BackHandler {
public:
    Ref<SceneObject> panel;

    bool usable() const override;
    void Ask();
    void Quit();
    void Stay();

protected:
    void back() override { Ask(); }
};

}  // namespace zy
