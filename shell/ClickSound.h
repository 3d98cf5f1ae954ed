#pragma once
#include <memory>
#include <string>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/Assets.h"

namespace zy {

// Plays a clip once on a tagged sound player. JumblePlaySound and BrainPlaySound set which of the
// behaviours below apply and live in this file pair.
class ClickSound : public Component {
public:
    std::shared_ptr<AudioClip> sound;
    bool playOnStart = false;
    bool playOnClick = true;
    std::string soundSourceTag = "Sound";
    std::pair<float, float> pitchRange{0.9f, 1.1f};
    // Found again on every play: the tagged player may change between scenes.
    Ref<SceneObject> soundSource;

    void onEnabled() override;
    void startUp() override;
    void PlaySound();

protected:
    struct Behaviour {
        bool playOnEveryEnabling;  // else once at start-up
        bool listensToOwnButton;
        bool randomPitch;
    };
    explicit ClickSound(Behaviour b) : behaviour_(b) {}

private:
    Behaviour behaviour_;
};

class JumblePlaySound : public ClickSound {
public:
    JumblePlaySound() : ClickSound({true, true, false}) {}
};

class BrainPlaySound : public ClickSound {
public:
    BrainPlaySound() : ClickSound({false, false, true}) {
        soundSourceTag = "GameController";
        playOnStart = true;
    }
};

}  // namespace zy
