/*
 * Passes preference calls on to an inner store. Reads go straight through; a write that the inner
 * store reports as done is followed by the flush callback, and its result is returned unchanged.
 */
#include "platform/backends/web/WebPrefs.h"

namespace zy {

WebPrefs::WebPrefs(std::shared_ptr<Prefs> inner, std::function<void()> flush)
    : inner_(std::move(inner)), flush_(std::move(flush)) {
    // The lambda holds a bare `this`, so the inner store must not call it once this object is
    // gone.
    inner_->onCannotSave([this](const std::string& reason) { cannotSave(reason); });
}

float WebPrefs::getFloat(std::string_view key, float defaultValue) const { return inner_->getFloat(key, defaultValue); }

bool WebPrefs::hasKey(std::string_view key) const { return inner_->hasKey(key); }

bool WebPrefs::setFloat(std::string_view key, float value) {
    bool ok = inner_->setFloat(key, value);
    // A refused write skips the flush. An empty `flush_` is allowed.
    if (ok && flush_) flush_();
    return ok;
}

bool WebPrefs::raiseFloat(std::string_view key, float value) {
    bool ok = inner_->raiseFloat(key, value);
    if (ok && flush_) flush_();
    return ok;
}

bool WebPrefs::deleteKey(std::string_view key) {
    bool ok = inner_->deleteKey(key);
    if (ok && flush_) flush_();
    return ok;
}

LearningRecords WebPrefs::loadLearning() const { return inner_->loadLearning(); }

bool WebPrefs::saveItem(const LearnItem& item, const LearnReview* answer) {
    bool ok = inner_->saveItem(item, answer);
    if (ok && flush_) flush_();
    return ok;
}

}  // namespace zy
