#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/Assets.h"
#include <memory>

namespace zy {

class AudioPlayer;

// The sound on/off button shared by the three modes. DuoToggleSound, JumbleToggleSound and
// BrainToggleSound differ only in the default tag and live in this file pair.
class SoundToggle : public Component {
public:
    std::string soundObjectTag = "Sound";
    Ref<SceneObject> soundObject;
    // The object with soundObjectTag, used when the scene sets no soundObject.
    Ref<SceneObject> taggedSoundObject;
    std::string playerPref = "SoundVolume";
    float currentState = 1;
    float volumeOn = 1;
    float volumeOff = 0;
    // Pictures of the two states (a speaker, and one struck through); unset keeps the image's own.
    std::shared_ptr<Sprite> spriteOn, spriteOff;

    void wake() override;
    void SetSound();
    void ToggleSound();
    void StartSound();

protected:
    SoundToggle() = default;

private:
    void findSoundObject();
    AudioPlayer* player();
    bool reportedNoImage_ = false;
    bool reportedNoPlayer_ = false;
};

class DuoToggleSound : public SoundToggle {};
class JumbleToggleSound : public SoundToggle {};
class BrainToggleSound : public SoundToggle {
public:
    BrainToggleSound() { soundObjectTag = "GameController"; }
};

}  // namespace zy
