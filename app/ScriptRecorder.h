#pragma once
#include <iosfwd>
#include <string>

#include "platform/ui/Input.h"

namespace zy {

// Writes what enters a runtime's input queue as a script that replays it (docs/script-format.md):
// `frames N` for the frames between, then each event as the command that feeds the same event.
class ScriptRecorder : public InputObserver {
public:
    explicit ScriptRecorder(std::ostream& out) : out_(&out) {}

    void queued(const InputEvent& e) override;
    void polled() override { ++pending_; }
    // Writes the frames run since the last event.
    void finish();

    // The command line for one event ("mouse-down 360 640.5", "press Submit", ...); empty for an
    // event no command feeds.
    static std::string line(const InputEvent& e);

private:
    void flushFrames();
    std::ostream* out_;
    long pending_ = 0;
};

}  // namespace zy
