#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zy {

class Runtime;

// What became of the last picture asked for under a name, for the notice that tells the player.
struct ShareResult {
    enum class State { None, Pending, Saved, Failed };
    State state = State::None;
    std::string file;  // Saved, Pending: the file, as the platform names it (a full path on the desktop)
    std::string problem;  // Failed: what went wrong, for the player
};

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
    // The last capture of that name.
    virtual ShareResult result(const std::string& /*fileName*/) const { return {}; }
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
    // Saved once captured, as `savedFile` when set, else under the name as given, unless `failure`
    // says why not.
    ShareResult result(const std::string& fileName) const override;
    void installedIn(Runtime& runtime) override { runtime_ = &runtime; }

    std::string failure, savedFile;
    std::vector<std::string> calls;
    std::vector<Capture> captures;
    std::vector<Shared> shares;

private:
    const Runtime* runtime_ = nullptr;
};

}  // namespace zy
