#pragma once
#include <functional>
#include <memory>

#include "platform/services/Prefs.h"

namespace zy {

// A store whose file lives in the browser's memory until it is copied to IndexedDB: every change
// that the inner store accepts is followed by `flush`, so a record is never lost with a closed tab.
class WebPrefs : public Prefs {
public:
    WebPrefs(std::shared_ptr<Prefs> inner, std::function<void()> flush);

    float getFloat(std::string_view key, float defaultValue) const override;
    bool hasKey(std::string_view key) const override;
    bool setFloat(std::string_view key, float value) override;
    bool deleteKey(std::string_view key) override;
    LearningRecords loadLearning() const override;
    bool saveItem(const LearnItem& item, const LearnReview* answer) override;
    bool raiseFloat(std::string_view key, float value) override;

private:
    std::shared_ptr<Prefs> inner_;
    std::function<void()> flush_;
};

}  // namespace zy
