#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"

namespace zy {

// Scenes from content/scenes/<Name>.scene.yaml, with object templates from
// content/templates/<Name>.template.yaml (the format is described in docs/scene-format.md).
//
// build() logs every problem as "file:line: object/path: message" and returns false when there is
// any, leaving the partial scene for the world to drop. Assets come from the world's Resources
// service; when there is none, one rooted at the content root is installed. Files are parsed once
// and again only after they change; the expanded plans of the last two scenes built without a
// problem are kept and built from again while every file they came from is unchanged.
class SceneFileSource : public SceneSource {
public:
    explicit SceneFileSource(std::filesystem::path contentRoot);
    ~SceneFileSource() override;
    SceneFileSource(const SceneFileSource&) = delete;
    SceneFileSource& operator=(const SceneFileSource&) = delete;

    bool build(const std::string& name, World& world) override;
    bool has(const std::string& name) const override;

    // Every scene name found, sorted; a name used by two files is listed once.
    std::vector<std::string> sceneNames() const;
    const std::filesystem::path& contentRoot() const;
    // How often a file was read and parsed since construction.
    int fileParses() const;
    // Reads and parses a scene's files (its own, its bases', its templates') on another thread, so
    // that building it later finds them parsed: the start scene, while the window opens. Every
    // other call waits for it first; problems are reported by the build, not here.
    void prefetch(const std::string& name);
    // Serves text as the file at a path under the content root ("scenes/A.scene.yaml",
    // "templates/B.template.yaml"); once given any, the source reads no scene or template from disk.
    void provide(const std::filesystem::path& file, std::string text);

private:
    bool buildScene(const std::string& name, World& world);
    void settle() const;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zy
