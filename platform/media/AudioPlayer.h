#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/services/Assets.h"

namespace zy {

class AudioOut;

// Plays sounds from its object through the runtime's AudioOut. One main voice (play/stop, follows
// volume, pitch and mute while it plays) plus any number of fire-and-forget one-shots.
class AudioPlayer : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnWake = false;  // plays when first enabled
    bool mute = false;

    // Restarts the main voice with clip.
    void play();
    void stop();
    // Not stopped by stop(); takes the volume (× volumeScale), mute and pitch of this moment.
    void playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    // The main voice only.
    bool isPlaying() const;

    void setVolume(float v);
    void setPitch(float p);
    void setMute(bool on);

    void onEnabled() override;
    void onDisabled() override;
    void frameUpdate() override;
    void onDestroyed() override;

private:
    AudioOut& out() const;
    float effectiveVolume() const { return mute ? 0 : volume; }
    // Hands changed fields (written directly too) to the playing main voice.
    void applyChanges();

    int voice_ = 0;
    float sentVolume_ = 0, sentPitch_ = 0;
    bool woke_ = false;
};

}  // namespace zy
