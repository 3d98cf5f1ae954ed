#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zy {

// Player preferences (volumes, last level, best times) as floats by key. An absent key reads as the
// caller's default. NaN is refused by every store, since a durable store cannot keep it faithfully.
class Prefs {
public:
    // The in-memory store; the game installs the durable one at start.
    static std::shared_ptr<Prefs> makeDefault();
    virtual ~Prefs() = default;
    virtual float getFloat(std::string_view key, float defaultValue) const = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    // False, after logging an error, when the value could not be stored.
    virtual bool setFloat(std::string_view key, float value) = 0;
    // Deleting an absent key succeeds; false, after logging an error, only when the store failed.
    virtual bool deleteKey(std::string_view key) = 0;
};

// Keeps everything in memory: for tests and as the fallback when no file store can be opened.
class MemoryPrefs : public Prefs {
public:
    float getFloat(std::string_view key, float defaultValue) const override;
    bool hasKey(std::string_view key) const override;
    bool setFloat(std::string_view key, float value) override;
    bool deleteKey(std::string_view key) override;

    // Everything stored, by key.
    const std::map<std::string, float, std::less<>>& values() const { return values_; }

private:
    std::map<std::string, float, std::less<>> values_;
};

}  // namespace zy
