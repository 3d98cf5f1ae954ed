/*
 * Plays one clip through an audio player that sits on another object, found by tag. Enabling,
 * start-up, the object's own button and the registered operation all end in PlaySound. The
 * behaviour flags, fixed by each subclass's constructor, choose which of these triggers apply and
 * whether the pitch varies.
 */
#include "shell/ClickSound.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/Random.h"
#include "platform/ui/AssetCodecs.h"
#include "platform/ui/Button.h"

namespace zy {

void ClickSound::onEnabled() {
    // The opposite test of playOnEveryEnabling stands in startUp, so a component plays in one of
    // the two places and the first showing is not heard twice.
    if (behaviour_.playOnEveryEnabling && playOnStart) PlaySound();
}

void ClickSound::startUp() {
    if (behaviour_.listensToOwnButton) {
        if (Button* button = get<Button>()) {
            // The button may outlive this component.
            Ref<ClickSound> self(this);
            // The listener holds a Ref by value and asks it again on each click, so a click after
            // this component is gone does nothing.
            button->addListener([self] {
                if (ClickSound* s = self.get()) s->PlaySound();
            });
        }
    }
    if (!behaviour_.playOnEveryEnabling && playOnStart) PlaySound();
}

void ClickSound::PlaySound() {
    // With no tag or no clip the component is silent by choice, so nothing is logged.
    if (soundSourceTag.empty() || !sound) return;
    // Refreshes soundSource from its tag; the field is registered as manual, so this call has to
    // come before it is read.
    if (!lookUp(&ClickSound::soundSource)) return;
    SceneObject* source = soundSource.get();
    AudioPlayer* player = source->get<AudioPlayer>();
    if (!player) {
        Log::error(typeName() + " on '" + object().path() + "': sound source '" + source->path() +
                   "' has no audio player");
        return;
    }
    // Set before the shot, as the pitch belongs to the player; the default range varies it by up
    // to a tenth either way.
    if (behaviour_.randomPitch) player->setPitch(runtime().use<Random>().range(pitchRange.first, pitchRange.second));
    player->playOneShot(sound);
}

ZY_REGISTER(JumblePlaySound, field("sound", &JumblePlaySound::sound), field("playOnStart", &JumblePlaySound::playOnStart),
            field("playOnClick", &JumblePlaySound::playOnClick), field("soundSourceTag", &JumblePlaySound::soundSourceTag),
            op("PlaySound", &JumblePlaySound::PlaySound),
            taggedBy(&JumblePlaySound::soundSourceTag, &JumblePlaySound::soundSource).manual())
ZY_REGISTER(BrainPlaySound, field("sound", &BrainPlaySound::sound), field("soundSourceTag", &BrainPlaySound::soundSourceTag),
            field("playOnStart", &BrainPlaySound::playOnStart), field("pitchRange", &BrainPlaySound::pitchRange),
            op("PlaySound", &BrainPlaySound::PlaySound),
            taggedBy(&BrainPlaySound::soundSourceTag, &BrainPlaySound::soundSource).manual())

}  // namespace zy
