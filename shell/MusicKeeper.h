#pragma once
#include <string>

#include "platform/core/Component.h"

namespace zy {

// Keeps one background music alive across scene loads. DuoGlobalMusic, JumbleGlobalMusic and
// BrainGlobalMusic behave alike and live in this file pair.
class MusicKeeper : public Component {
public:
    std::string musicTag = "Music";
    float instanceTime = 0;

    void wake() override;
    void startUp() override;

protected:
    MusicKeeper() = default;
};

class DuoGlobalMusic : public MusicKeeper {};
class JumbleGlobalMusic : public MusicKeeper {};
class BrainGlobalMusic : public MusicKeeper {};

}  // namespace zy
