#pragma once
#include "platform/core/Component.h"

namespace zy {

// Quits the application when the back key is released. The two scene-facing names, backButton and
// HandlingBack, are the same behaviour and share this file pair.
class BackKeyQuit : public Component {
public:
    void frameUpdate() override;

protected:
    BackKeyQuit() = default;
};

class backButton : public BackKeyQuit {};
class HandlingBack : public BackKeyQuit {};

}  // namespace zy
