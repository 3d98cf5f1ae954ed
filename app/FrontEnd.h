#pragma once
#include <memory>
#include <string>

#include "app/Options.h"

namespace zy {

class Runtime;

// What the app needs of a window front end; the desktop one lives in platform/backends/desktop.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Opens the window (or the offscreen surface when headless) and installs the real services.
    virtual bool init() = 0;
    // Plays until the game quits; returns the exit code.
    virtual int runLoop() = 0;
    virtual bool renderFrameToFile(const std::string& pngFile) = 0;
    virtual void shutdown() = 0;
};

// headless: an offscreen renderer only (for screenshots); sound, speech and ads stay the recording
// ones, so that scripts can check what the game said. With options.playerServices the offscreen
// front end has all of a window's services, and its screenshots show the notices over the frame.
std::unique_ptr<FrontEnd> makeDesktopFrontEnd(Runtime& runtime, const Options& options, bool headless);

}  // namespace zy
