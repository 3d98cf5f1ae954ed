#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/Share.h"

namespace zy {

// Screenshots land in the user's pictures folder as PNG files; the game tells the player so, and
// reveal() hands one to the desktop's opener when the player asks. The capture itself is the front
// end's: it asks for the files due once a frame is completely drawn, writes them and reports back.
class SdlShare : public Share {
public:
    SdlShare();

    void captureScreenshot(const std::string& fileName) override;
    void share(const std::string& fileName, const std::string& message, const std::string& subject) override;
    void reveal(const std::string& fileName) override;

    // The file a name stands for: only its last path part is used, ".png" added when missing;
    // "screenshot" -> <folder>/screenshot.png.
    std::filesystem::path fileFor(const std::string& fileName) const;

    std::vector<std::filesystem::path> takePendingCaptures();
    void captureDone(const std::filesystem::path& file, bool ok);

    std::filesystem::path folder;
    // Shows text on screen for a few seconds: the message a share came with, if any.
    std::function<void(const std::string& text)> notify;
    // Hands a file to the platform: the desktop's opener, or the browser's share sheet.
    std::function<bool(const std::string& file)> open;
    // Where the platform has a share sheet of its own (a browser), each shared file goes there at
    // once; unset on the desktop, which keeps the file until the player asks to see it.
    std::function<void(const std::string& file)> handOff;

private:
    struct Waiting {
        std::filesystem::path file;
        std::string message;
    };
    void offer(const std::filesystem::path& file, const std::string& message);

    std::vector<std::filesystem::path> pending_;
    std::vector<Waiting> waiting_;  // shares of captures not written yet
};

}  // namespace zy
