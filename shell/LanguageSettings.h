#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

// The settings panel's 介面語言: the game's own texts in Chinese or English (Catalogue::kLanguages,
// in that order). The choice is stored at once and the scene is built again in the new language.
// Each of `options` shows its child "Mark" while it is the language in use.
class LanguageSettings : public Component {
public:
    std::vector<Ref<SceneObject>> options;

    void startUp() override;
    void SetLanguage(int32_t index);
    void Refresh();
};

}  // namespace zy
