#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/LearningRecords.h"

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
    // False when the value was refused (NaN, logged as an error) or will not outlast this session
    // (logged, and reported through cannotSave); a store that cannot save still keeps the value for
    // the rest of the session.
    virtual bool setFloat(std::string_view key, float value) = 0;
    // Deleting an absent key succeeds; false as for setFloat when the deletion will not last.
    virtual bool deleteKey(std::string_view key) = 0;
    // A record, which only ever goes up: stores value unless the store holds a larger one, whatever
    // another process wrote meanwhile. Read the key afterwards for the record. False as setFloat.
    // The default reads and then writes, for stores that no one else shares.
    virtual bool raiseFloat(std::string_view key, float value);

    // What the player has learned: every item met and every answer. A store that cannot save
    // keeps this session's answers and lists them too.
    virtual LearningRecords loadLearning() const = 0;
    // Stores the item (its content as first met, its schedule as now) and appends the answer that
    // changed it, if any, together or not at all. False as for setFloat when it will not last.
    virtual bool saveItem(const LearnItem& item, const LearnReview* answer) = 0;

    // A store whose values will not outlast this session (a read-only file, a full disk, no file at
    // all) says so once: the first reason goes to the handler, at once or as soon as one is set.
    void onCannotSave(std::function<void(const std::string& reason)> handler);
    void cannotSave(const std::string& reason);
    // Empty while everything stored has been saved.
    const std::string& cannotSaveReason() const { return cannotSaveReason_; }

private:
    void tell();

    std::function<void(const std::string&)> cannotSaveHandler_;
    std::string cannotSaveReason_;
    bool told_ = false;
};

// Keeps everything in memory: for tests and as the fallback when no file store can be opened.
class MemoryPrefs : public Prefs {
public:
    float getFloat(std::string_view key, float defaultValue) const override;
    bool hasKey(std::string_view key) const override;
    bool setFloat(std::string_view key, float value) override;
    bool deleteKey(std::string_view key) override;
    LearningRecords loadLearning() const override;
    bool saveItem(const LearnItem& item, const LearnReview* answer) override;

    // Everything stored, by key.
    const std::map<std::string, float, std::less<>>& values() const { return values_; }

private:
    std::map<std::string, float, std::less<>> values_;
    std::map<std::string, LearnItem, std::less<>> items_;
    std::vector<std::string> itemOrder_;
    std::vector<LearnReview> reviews_;
};

}  // namespace zy
