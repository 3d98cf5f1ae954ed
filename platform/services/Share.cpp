/*
 * Records calls in memory instead of sharing anything; result() answers from the captures recorded
 * so far.
 */
#include "platform/services/Share.h"

#include "platform/core/Runtime.h"

namespace zy {

std::shared_ptr<Share> Share::makeDefault() { return std::make_shared<RecordingShare>(); }

Share::~Share() = default;

void RecordingShare::captureScreenshot(const std::string& fileName) {
    calls.push_back("captureScreenshot " + fileName);
    // Frame 0 also stands for a recorder not yet installed in a runtime.
    captures.push_back({fileName, runtime_ ? runtime_->clock().frameCount() : 0});
}

void RecordingShare::share(const std::string& fileName, const std::string& message, const std::string& subject) {
    calls.push_back("share " + fileName);
    // Settled now: a capture of this name made later leaves this entry false.
    bool captured = false;
    for (auto& c : captures) captured = captured || c.fileName == fileName;
    shares.push_back({fileName, message, subject, captured});
}

ShareResult RecordingShare::result(const std::string& fileName) const {
    // A name never captured gives State::None even when failure is set.
    for (auto& c : captures)
        if (c.fileName == fileName)
            return failure.empty() ? ShareResult{ShareResult::State::Saved, savedFile.empty() ? fileName : savedFile, {}}
                                   : ShareResult{ShareResult::State::Failed, {}, failure};
    return {};
}

}  // namespace zy
