/*
 * Switches a sound between two volumes and keeps the stored preference, the button's image and the
 * audio player in step. wake() loads currentState and ToggleSound() flips it; both then call
 * SetSound(), which writes it to all three places.
 */
#include "shell/SoundToggle.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/Prefs.h"
#include "platform/ui/AssetCodecs.h"
#include "platform/ui/Image.h"

namespace zy {

void SoundToggle::findSoundObject() {
    // An object set in the scene wins over the tag. SetSound() calls this again, so an object
    // missing at wake() can still be found later.
    if (soundObject || soundObjectTag.empty()) return;
    if (lookUp(&SoundToggle::taggedSoundObject)) soundObject = taggedSoundObject;
}

AudioPlayer* SoundToggle::player() {
    SceneObject* o = soundObject.get();
    if (!o) return nullptr;
    AudioPlayer* p = o->get<AudioPlayer>();
    // Reported once per component, since player() runs on every change of the sound.
    if (!p && !reportedNoPlayer_) {
        reportedNoPlayer_ = true;
        Log::error(typeName() + " on '" + object().path() + "': sound object '" + o->path() + "' has no audio player");
    }
    return p;
}

void SoundToggle::wake() {
    findSoundObject();
    // The stored preference comes first, then the player's own volume, then currentState's
    // default.
    float fallback = currentState;
    if (AudioPlayer* p = player()) fallback = p->volume;
    currentState = runtime().use<Prefs>().getFloat(playerPref, fallback);
    SetSound();
}

void SoundToggle::SetSound() {
    findSoundObject();
    runtime().use<Prefs>().setFloat(playerPref, currentState);
    if (Image* image = get<Image>()) {
        // Any value other than volumeOn counts as off and is drawn at half opacity.
        image->color = image->materialColor.withAlpha(currentState == volumeOn ? 1.0f : 0.5f);
        if (const auto& shown = currentState == volumeOn ? spriteOn : spriteOff) image->sprite = shown;
    } else if (!reportedNoImage_) {
        reportedNoImage_ = true;
        Log::error(typeName() + " on '" + object().path() + "' has no image to show the sound state");
    }
    if (AudioPlayer* p = player()) p->setVolume(currentState);
}

void SoundToggle::ToggleSound() {
    // A stored 0.7 with volumeOn 1 and volumeOff 0 counts as off, so the first press gives 1 and
    // the next gives 0.
    currentState = currentState == volumeOn ? volumeOff : volumeOn;
    SetSound();
}

void SoundToggle::StartSound() {
    if (AudioPlayer* p = player()) p->play();
}

#define ZY_TOGGLE_DECLS(C)                                                                                  \
    field("soundObjectTag", &C::soundObjectTag), field("soundObject", &C::soundObject),                     \
        field("playerPref", &C::playerPref), field("volumeOn", &C::volumeOn), field("volumeOff", &C::volumeOff), \
        field("spriteOn", &C::spriteOn), field("spriteOff", &C::spriteOff),                                   \
        op("SetSound", &C::SetSound), op("ToggleSound", &C::ToggleSound), op("StartSound", &C::StartSound),    \
        taggedBy(&C::soundObjectTag, &C::taggedSoundObject).manual()

ZY_REGISTER(DuoToggleSound, ZY_TOGGLE_DECLS(DuoToggleSound))
ZY_REGISTER(JumbleToggleSound, ZY_TOGGLE_DECLS(JumbleToggleSound))
ZY_REGISTER(BrainToggleSound, ZY_TOGGLE_DECLS(BrainToggleSound))

}  // namespace zy
