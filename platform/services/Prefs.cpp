/*
 * Holds preferences and learning records in memory, and passes a store's first save failure to a
 * handler once, whichever of the two arrives first.
 */
#include "platform/services/Prefs.h"

#include <cmath>

#include "platform/core/Log.h"

namespace zy {

std::shared_ptr<Prefs> Prefs::makeDefault() { return std::make_shared<MemoryPrefs>(); }

void Prefs::onCannotSave(std::function<void(const std::string& reason)> handler) {
    cannotSaveHandler_ = std::move(handler);
    tell();
}

void Prefs::cannotSave(const std::string& reason) {
    // An empty reason means that nothing has failed, so a blank one is replaced; later reasons are
    // dropped.
    if (cannotSaveReason_.empty()) cannotSaveReason_ = reason.empty() ? "unknown reason" : reason;
    tell();
}

void Prefs::tell() {
    if (told_ || cannotSaveReason_.empty() || !cannotSaveHandler_) return;
    // Set before the call, so a handler that triggers another failed save is not entered again.
    told_ = true;
    cannotSaveHandler_(cannotSaveReason_);
}

bool Prefs::raiseFloat(std::string_view key, float value) {
    // With 5 stored, raising to 3 writes nothing and 7 replaces it. NaN goes on to setFloat to be
    // refused.
    if (!std::isnan(value) && hasKey(key) && getFloat(key, value) >= value) return true;
    return setFloat(key, value);
}

float MemoryPrefs::getFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool MemoryPrefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

bool MemoryPrefs::setFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        Log::error("Preference '" + std::string(key) + "' not stored: the value is NaN");
        return false;
    }
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
    return true;
}

bool MemoryPrefs::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    return true;
}

LearningRecords MemoryPrefs::loadLearning() const {
    LearningRecords out;
    out.items.reserve(itemOrder_.size());
    // The unchecked find relies on saveItem adding each new id to both containers.
    for (const std::string& id : itemOrder_) out.items.push_back(items_.find(id)->second);
    out.reviews = reviews_;
    return out;
}

bool MemoryPrefs::saveItem(const LearnItem& item, const LearnReview* answer) {
    auto it = items_.find(item.id);
    if (it == items_.end()) {
        items_.emplace(item.id, item);
        // Only a first save adds the id, so updates keep the item's original place.
        itemOrder_.push_back(item.id);
    } else {
        it->second = item;
    }
    if (answer) reviews_.push_back(*answer);
    return true;
}

}  // namespace zy
