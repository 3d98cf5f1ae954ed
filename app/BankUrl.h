#pragma once
#include <string>

#include "platform/core/World.h"

namespace zy {

// Builds scenes with another source and points every quiz controller that downloads its bank at one
// address (`--bank-url`), as if the scene file named it: a teacher tries a bank without editing scenes.
class BankUrlSceneSource : public SceneSource {
public:
    BankUrlSceneSource(SceneSource& inner, std::string address) : inner_(inner), address_(std::move(address)) {}

    bool build(const std::string& name, World& world) override;
    bool has(const std::string& name) const override { return inner_.has(name); }

    const std::string& address() const { return address_; }

private:
    SceneSource& inner_;
    std::string address_;
};

}  // namespace zy
