#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace zy {

// Declares that a scene shows Simplified characters on purpose, as a level that teaches them does:
// `ziyou check` then lets Simplified forms stand in the texts of the fields named here (record
// fields such as `secondText` too), or in every text of the scene when none is named. The game
// itself does nothing with it.
class SimplifiedForms : public Component {
public:
    std::vector<std::string> fields;
};

}  // namespace zy
