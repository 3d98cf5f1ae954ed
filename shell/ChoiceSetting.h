#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

// One choice of the settings panel kept as a number under a preference key: the annotation beside
// the characters (platform/ui/Annotation.h), the text face. `options[i]` stores `values[i]`; each
// option shows its child "Mark" while its value is the stored one (an absent key reads as
// `defaultValue`). The choice is stored at once.
class ChoiceSetting : public Component {
public:
    std::string key;
    std::vector<Ref<SceneObject>> options;
    std::vector<int32_t> values;
    int32_t defaultValue = 0;

    void onEnabled() override { Refresh(); }
    void startUp() override { Refresh(); }
    // Stores the value of option `index`.
    void Choose(int32_t index);
    void Refresh();
};

}  // namespace zy
