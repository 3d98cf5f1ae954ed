#include "platform/backends/sdl/SdlShare.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/services/Paths.h"

namespace zy {

SdlShare::SdlShare() : folder(userPicturesDir()) {}

std::filesystem::path SdlShare::fileFor(const std::string& fileName) const {
    // Game code names the file; it must not be able to write anywhere but the pictures folder.
    std::string name = std::filesystem::path(fileName).filename().string();
    if (name.empty() || name == "." || name == ".." || name[0] == '.') name = "screenshot";
    std::filesystem::path p = folder / name;
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".png") p += ".png";
    return p;
}

void SdlShare::captureScreenshot(const std::string& fileName) {
    std::filesystem::path file = fileFor(fileName);
    if (std::find(pending_.begin(), pending_.end(), file) == pending_.end()) pending_.push_back(file);
}

void SdlShare::share(const std::string& fileName, const std::string& message, const std::string&) {
    std::filesystem::path file = fileFor(fileName);
    if (std::find(pending_.begin(), pending_.end(), file) != pending_.end()) {
        waiting_.push_back({file, message});
        return;
    }
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        Log::warning("nothing to share: " + file.string() + " was never captured");
        return;
    }
    offer(file, message);
}

std::vector<std::filesystem::path> SdlShare::takePendingCaptures() {
    std::vector<std::filesystem::path> out;
    out.swap(pending_);
    return out;
}

void SdlShare::captureDone(const std::filesystem::path& file, bool ok) {
    if (ok) Log::info("screenshot saved to " + file.string());
    std::vector<Waiting> still;
    for (auto& w : waiting_) {
        if (w.file != file) still.push_back(w);
        else if (ok) offer(w.file, w.message);
        else Log::warning("nothing to share: the screenshot " + file.string() + " could not be written");
    }
    waiting_.swap(still);
}

void SdlShare::offer(const std::filesystem::path& file, const std::string& message) {
    // The picture is kept, not pushed at the player: a viewer over the game, or a raw path on
    // screen, would take them out of play. The game says where it went and offers to open it.
    if (notify && !message.empty()) notify(message);
    Log::info("shared " + file.string());
    if (handOff) handOff(file.string());
}

void SdlShare::reveal(const std::string& fileName) {
    std::filesystem::path file = fileFor(fileName);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        Log::warning("nothing to open: " + file.string() + " was never saved");
        return;
    }
    if (open && !open(file.string())) Log::info("no desktop opener to hand " + file.string() + " to");
}

}  // namespace zy
