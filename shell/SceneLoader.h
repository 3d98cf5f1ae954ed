#pragma once
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/Assets.h"

namespace zy {

class SceneFade;

// What the three modes' loaders share; DuoLoadLevel, JumbleLoadLevel and BrainLoadLevel below only
// set their defaults (and Jumble adds ExitApp), so they live in this file pair.
class SceneLoader : public Component {
public:
    float loadDelay = 1;
    std::string urlName;
    std::string levelName;
    std::shared_ptr<AudioClip> soundLoad;
    std::string soundSourceTag = "Sound";
    Ref<SceneObject> soundSource;
    Ref<SceneObject> gameController;
    Ref<SceneObject> taggedSoundSource;
    // The scene's fade (tag "SceneFade"), darkened while the loader waits to change scenes.
    Ref<SceneFade> sceneFade;

    void startUp() override;

    void LoadURL();
    void LoadLevel();
    void RestartLevel();
    void StartGame();

    // Run after loadDelay.
    void ExecuteLoadURL();
    void ExecuteLoadLevel();
    void ExecuteRestartLevel();

protected:
    SceneLoader() = default;

private:
    void request(void (SceneLoader::*action)());
    // A load already decided this frame stands: the scene and this loader are about to go.
    bool superseded() const;
};

class DuoLoadLevel : public SceneLoader {};

class JumbleLoadLevel : public SceneLoader {
public:
    void ExitApp();
};

class BrainLoadLevel : public SceneLoader {
public:
    BrainLoadLevel() { soundSourceTag = "GameController"; }
};

}  // namespace zy
