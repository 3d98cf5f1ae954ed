/*
 * Drives one main voice of AudioOut and starts one-shots whose handles are not kept. voice_ is 0
 * when there is no main voice. Because the fields are public and can be written directly,
 * applyChanges compares them each frame with the values last sent and passes on the differences.
 */
#include "platform/media/AudioPlayer.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/AudioOut.h"
#include "platform/ui/AssetCodecs.h"

namespace zy {

AudioOut& AudioPlayer::out() const { return runtime().use<AudioOut>(); }

void AudioPlayer::play() {
    if (!clip) {
        Log::error("AudioPlayer on '" + object().path() + "' has no clip to play");
        return;
    }
    // Counts as the first start, so a later first enabling does not play again through playOnWake.
    woke_ = true;
    // The old voice must be stopped while voice_ still holds its handle.
    stop();
    sentVolume_ = effectiveVolume();
    sentPitch_ = pitch;
    voice_ = out().play(*clip, sentVolume_, sentPitch_, loop);
}

void AudioPlayer::stop() {
    if (voice_ == 0) return;
    out().stop(voice_);
    voice_ = 0;
}

void AudioPlayer::playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) {
        Log::error("AudioPlayer on '" + object().path() + "' was given no clip to play once");
        return;
    }
    out().play(*oneShot, effectiveVolume() * volumeScale, pitch, false);
}

bool AudioPlayer::isPlaying() const { return voice_ != 0 && out().playing(voice_); }

void AudioPlayer::setVolume(float v) {
    volume = v;
    applyChanges();
}

void AudioPlayer::setPitch(float p) {
    pitch = p;
    applyChanges();
}

void AudioPlayer::setMute(bool on) {
    mute = on;
    applyChanges();
}

void AudioPlayer::applyChanges() {
    if (voice_ == 0) return;
    AudioOut& o = out();
    if (!o.playing(voice_)) {
        // The voice is no longer playing, so its handle is dropped.
        voice_ = 0;
        return;
    }
    // While muted both sides are 0, so a changed volume is sent only after unmuting.
    if (effectiveVolume() != sentVolume_) o.setVolume(voice_, sentVolume_ = effectiveVolume());
    if (pitch != sentPitch_) o.setPitch(voice_, sentPitch_ = pitch);
}

void AudioPlayer::onEnabled() {
    if (woke_) return;
    woke_ = true;
    if (playOnWake) play();
}

void AudioPlayer::onDisabled() { stop(); }

void AudioPlayer::frameUpdate() { applyChanges(); }

void AudioPlayer::onDestroyed() { stop(); }

ZY_REGISTER(AudioPlayer, field("clip", &AudioPlayer::clip), field("volume", &AudioPlayer::volume),
            field("pitch", &AudioPlayer::pitch), field("loop", &AudioPlayer::loop),
            field("playOnWake", &AudioPlayer::playOnWake), field("mute", &AudioPlayer::mute),
            op("Play", &AudioPlayer::play), op("Stop", &AudioPlayer::stop))

}  // namespace zy
