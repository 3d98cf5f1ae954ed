#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Catalogue.h"

namespace zy {

class Runtime;

// Short messages for the player that belong to no scene. The front end shows each for a few seconds
// over whatever scene is on; every one is logged too, so that a run without a screen still says
// what the player would have read.
class Notices {
public:
    static std::shared_ptr<Notices> makeDefault();  // a RecordingNotices
    virtual ~Notices();
    void show(const std::string& text);

protected:
    virtual void display(const std::string& text) = 0;
};

// Keeps every notice, in order.
class RecordingNotices : public Notices {
public:
    std::vector<std::string> shown;

protected:
    void display(const std::string& text) override { shown.push_back(text); }
};

// What the player reads when the progress of this session will not be kept.
inline constexpr const char* kProgressNotSavedNotice = N_("Your progress can't be saved this time");

// Shows kProgressNotSavedNotice once, through the runtime's notices, when the runtime's preference
// store reports that it cannot save. The store must not outlive the runtime.
void noticeWhenProgressIsNotSaved(Runtime& runtime);

}  // namespace zy
