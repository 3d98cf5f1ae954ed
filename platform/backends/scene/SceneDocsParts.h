#pragma once
// Internal to the parts of the scene file reader (SceneReading, SceneListing, SceneIndex and
// SceneExpansion): the names scene and template files end in.
#include <string>

namespace zy::scenefile::docs {

inline const std::string kSceneSuffix = ".scene.yaml";
inline const std::string kTemplateSuffix = ".template.yaml";

inline bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace zy::scenefile::docs
