#pragma once
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/Share.h"

namespace zy {

// Screenshots land in the user's pictures folder as PNG files, one per share, named after the game's
// name for them and the time ("screenshot-20270104-183015.png"), so a new one never replaces an old
// one. The folder is made when missing; whether the file was written is what result() says, for the
// game to tell the player. reveal() hands one to the platform when the player asks. The capture
// itself is the front end's: it asks for the files due once a frame is completely drawn, writes
// them and reports back.
class SdlShare : public Share {
public:
    SdlShare();

    void captureScreenshot(const std::string& fileName) override;
    void share(const std::string& fileName, const std::string& message, const std::string& subject) override;
    void reveal(const std::string& fileName) override;
    ShareResult result(const std::string& fileName) const override;

    // The name a file is known by: only its last path part is used, without ".png";
    // "../x.png" -> "x", "" -> "screenshot".
    static std::string stemOf(const std::string& fileName);
    // The file the next capture of that name goes to: <folder>/<stem>-<local time>.png, with "-2",
    // "-3", ... when that file is there already.
    std::filesystem::path nextFileFor(const std::string& fileName) const;

    // Makes the folder of each file due; a file whose folder cannot be made is not due any more
    // (its result says so).
    std::vector<std::filesystem::path> takePendingCaptures();
    void captureDone(const std::filesystem::path& file, bool ok);

    std::filesystem::path folder;
    // The wall clock the file names carry; tests set it.
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // Shows text on screen for a few seconds: the message a share came with, if any.
    std::function<void(const std::string& text)> notify;
    // Hands a file to the platform: the desktop's opener, or the browser's share sheet.
    std::function<bool(const std::string& file)> open;
    // Where the platform has a share sheet of its own (a browser), each shared file goes there at
    // once; unset on the desktop, which keeps the file until the player asks to see it.
    std::function<void(const std::string& file)> handOff;

private:
    struct Capture {
        std::filesystem::path file;
        ShareResult::State state = ShareResult::State::Pending;
        std::string problem;
        bool shareWaiting = false;
        std::string message;
    };
    void offer(const std::filesystem::path& file, const std::string& message);
    Capture* byFile(const std::filesystem::path& file);
    void fail(Capture& c, const std::string& problem);

    std::vector<std::filesystem::path> pending_;
    std::map<std::string, Capture> last_;  // by stem
};

}  // namespace zy
