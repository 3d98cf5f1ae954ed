#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zy {

// Command line of the `ziyou` executable (see README and docs/script-format.md).
struct Options {
    enum class Mode { Play, Check, Readings, Help };
    Mode mode = Mode::Play;
    std::string checkDir;  // check, readings: the content directory
    std::string scene;  // start scene; empty = the game's start menu
    std::string contentDir;
    std::string prefsFile;
    std::string logFile;
    std::string scriptFile;
    std::string recordFile;
    std::string screenshotFile;
    std::string bankUrl;  // replaces the bank address of every quiz that downloads one; empty = as the scenes say
    std::optional<uint64_t> seed;
    int windowWidth = 0, windowHeight = 0;  // 0: the front end's own size
    int frames = -1;  // headless: frames to run without a script (-1: until quit, or 1 for a screenshot)
    bool headless = false;
    // Headless with a window's own services (sound, speech, share, notices over the frame) instead
    // of the recording ones, so that a run shows and plays what a player would meet. Tests set it.
    bool playerServices = false;
    bool noAds = false;
    bool exitAfterFirstFrame = false;  // the window closes once its first frame is shown
};

// False with a message for the user when the command line is wrong.
bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error);
const char* usageText();

}  // namespace zy
