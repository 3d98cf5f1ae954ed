/*
 * Carries out a request to open a URL, load a level or restart one after a delay. The public
 * entries pass their Execute method to request(), which restores the time scale, plays the load
 * sound, starts the fade and queues the method for loadDelay later. When due, the Execute method
 * acts unless a scene load is already pending. StartGame() takes another path and forwards the
 * request at once to the game controller's object.
 */
#include "shell/SceneLoader.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/App.h"
#include "platform/ui/AssetCodecs.h"
#include "shell/SceneFade.h"

namespace zy {

void SceneLoader::startUp() {
    // A sound source set in the scene stands; otherwise the one with the tag.
    if (!soundSource) lookUp(&SceneLoader::taggedSoundSource);
    // If the tag finds nothing either, soundSource stays empty and request() goes on without a
    // sound.
    if (!soundSource) soundSource = taggedSoundSource;
}

void SceneLoader::request(void (SceneLoader::*action)()) {
    // A request made on a pause panel must still come due.
    runtime().clock().setTimeScale(1);
    // No source or no clip means a silent request. A source without a player is only logged, so
    // the load still happens.
    if (SceneObject* source = soundSource.get(); source && soundLoad) {
        if (AudioPlayer* player = source->get<AudioPlayer>())
            player->playOneShot(soundLoad);
        else
            Log::error(typeName() + " on '" + object().path() + "': sound source '" + source->path() +
                       "' has no audio player");
    }
    // Opening a URL leaves the scene in place, so only the level changes darken it. The fade gets
    // the same loadDelay as the queued action.
    if (SceneFade* fade = sceneFade.get(); fade && action != &SceneLoader::ExecuteLoadURL) fade->FadeOut(loadDelay);
    runLater(action, loadDelay);
}

void SceneLoader::LoadURL() { request(&SceneLoader::ExecuteLoadURL); }
void SceneLoader::LoadLevel() { request(&SceneLoader::ExecuteLoadLevel); }
void SceneLoader::RestartLevel() { request(&SceneLoader::ExecuteRestartLevel); }

void SceneLoader::StartGame() {
    // A loader on the controller's object answers the request too; it must not pass it on again.
    static bool forwarding = false;
    // The flag is static and so shared by all loaders: while one forwards, a StartGame() on any
    // other returns here too.
    if (forwarding) return;
    if (SceneObject* gc = gameController.get()) {
        forwarding = true;
        sendRequest(*gc, "StartGame");
        // Without this reset the next StartGame() would be ignored.
        forwarding = false;
    }
}

// Guards against two actions coming due together: if LoadLevel() and RestartLevel() are both
// waiting, the one that runs second finds the load pending and stops.
bool SceneLoader::superseded() const { return world().sceneLoadPending(); }

void SceneLoader::ExecuteLoadURL() {
    if (superseded()) return;
    runtime().use<App>().openUrl(urlName);
}

void SceneLoader::ExecuteLoadLevel() {
    if (superseded()) return;
    world().loadScene(levelName);
}

void SceneLoader::ExecuteRestartLevel() {
    if (superseded()) return;
    // Restarting is loading the active scene again by its name; levelName plays no part.
    world().loadScene(world().activeSceneName());
}

void JumbleLoadLevel::ExitApp() { runtime().use<App>().quit(); }

// C is the concrete loader, so the shared members are registered under each type's own name.
#define ZY_LOADER_DECLS(C)                                                                               \
    field("loadDelay", &C::loadDelay), field("urlName", &C::urlName), field("levelName", &C::levelName),  \
        field("soundLoad", &C::soundLoad), field("soundSourceTag", &C::soundSourceTag),                  \
        field("soundSource", &C::soundSource), op("LoadURL", &C::LoadURL), op("LoadLevel", &C::LoadLevel), \
        op("RestartLevel", &C::RestartLevel), op("StartGame", &C::StartGame),                            \
        op("ExecuteLoadURL", &C::ExecuteLoadURL), op("ExecuteLoadLevel", &C::ExecuteLoadLevel),          \
        op("ExecuteRestartLevel", &C::ExecuteRestartLevel), tagged("GameController", &C::gameController),          \
        tagged("SceneFade", &C::sceneFade),                                                                          \
        taggedBy(&C::soundSourceTag, &C::taggedSoundSource).manual()

ZY_REGISTER(DuoLoadLevel, ZY_LOADER_DECLS(DuoLoadLevel))
ZY_REGISTER(JumbleLoadLevel, ZY_LOADER_DECLS(JumbleLoadLevel), op("ExitApp", &JumbleLoadLevel::ExitApp))
ZY_REGISTER(BrainLoadLevel, ZY_LOADER_DECLS(BrainLoadLevel))

}  // namespace zy
