#pragma once
#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace zy {

// Starts speech and advertising and asks for the bottom banner; shuts speech down at quit.
class ServiceBootstrap : public Component {
public:
    // Account configuration, set in the scene.
    std::string appId;
    std::string bannerAdUnitId;

    void startUp() override;
    void onQuit() override;

private:
    void RequestBanner();
    std::optional<int> bannerView;
};

}  // namespace zy
