#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zy {

class Runtime;

// Hands a picture of the game to the platform's share sheet.
class Share {
public:
    static std::shared_ptr<Share> makeDefault();  // a RecordingShare
    virtual ~Share();
    // The whole screen as it looks once the current frame is drawn.
    virtual void captureScreenshot(const std::string& fileName) = 0;
    virtual void share(const std::string& fileName, const std::string& message, const std::string& subject) = 0;
    // Opens a shared picture where the player can look at it (the desktop's viewer); nothing where
    // the platform's share sheet already showed it.
    virtual void reveal(const std::string& /*fileName*/) {}
    virtual void installedIn(Runtime&) {}
};

// Keeps every call in order: "captureScreenshot score.png", "share score.png".
class RecordingShare : public Share {
public:
    struct Capture {
        std::string fileName;
        uint64_t frame = 0;  // the frame count of the runtime it is installed in, when asked
    };
    struct Shared {
        std::string fileName, message, subject;
        bool captured = false;  // a screenshot of that name was asked for before
    };

    void captureScreenshot(const std::string& fileName) override;
    void share(const std::string& fileName, const std::string& message, const std::string& subject) override;
    void reveal(const std::string& fileName) override { calls.push_back("reveal " + fileName); }
    void installedIn(Runtime& runtime) override { runtime_ = &runtime; }

    std::vector<std::string> calls;
    std::vector<Capture> captures;
    std::vector<Shared> shares;

private:
    const Runtime* runtime_ = nullptr;
};

}  // namespace zy
