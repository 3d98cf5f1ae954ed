/*
 * Follows each screenshot from the request to the written file. captureScreenshot() reserves a
 * path and queues it, takePendingCaptures() hands the queue to whoever writes the pictures, and
 * captureDone() settles the record as Saved or Failed. A share() that comes before the picture is
 * written waits in the record and goes out from captureDone(). Records are found by stem, so
 * "a/shot.png" and "shot" mean the same picture, and a newer capture of a stem takes over its
 * record.
 */
#include "platform/backends/sdl/SdlShare.h"

#include <algorithm>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/services/Paths.h"

namespace zy {

SdlShare::SdlShare() : folder(userPicturesDir()) {}

std::string SdlShare::stemOf(const std::string& fileName) {
    // Game code names the file; it must not be able to write anywhere but the pictures folder.
    std::string name = std::filesystem::path(fileName).filename().string();
    // A bare ".png" is too short to be cut here; its leading dot then turns it into "screenshot"
    // below. "Shot.PNG" becomes "Shot".
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".png") name.resize(name.size() - 4);
    }
    if (name.empty() || name == "." || name == ".." || name[0] == '.') name = "screenshot";
    return name;
}

std::filesystem::path SdlShare::nextFileFor(const std::string& fileName) const {
    std::time_t t = now();
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = stemOf(fileName) + "-" + stamp;
    std::filesystem::path file = folder / (base + ".png");
    std::error_code ec;
    // Queued paths count as taken although nothing is on disk yet: two captures of "x" in the same
    // second, before the queue is taken, get "x-<stamp>.png" and "x-<stamp>-2.png".
    for (int n = 2; std::filesystem::exists(file, ec) || std::find(pending_.begin(), pending_.end(), file) != pending_.end(); ++n)
        file = folder / (base + "-" + std::to_string(n) + ".png");
    return file;
}

// The writer reports by path while the map is keyed by stem, hence the search. Null when a later
// capture of the same stem has replaced the record.
SdlShare::Capture* SdlShare::byFile(const std::filesystem::path& file) {
    for (auto& [stem, c] : last_)
        if (c.file == file) return &c;
    return nullptr;
}

void SdlShare::fail(Capture& c, const std::string& problem) {
    c.state = ShareResult::State::Failed;
    c.problem = problem;
    c.shareWaiting = false;
}

void SdlShare::captureScreenshot(const std::string& fileName) {
    Capture c;
    c.file = nextFileFor(fileName);
    pending_.push_back(c.file);
    // Replaces the whole record, including a share still waiting on the earlier picture; the
    // earlier path stays queued.
    last_[stemOf(fileName)] = c;
}

void SdlShare::share(const std::string& fileName, const std::string& message, const std::string&) {
    auto it = last_.find(stemOf(fileName));
    if (it == last_.end() || it->second.state == ShareResult::State::Failed) {
        Log::warning("nothing to share: no picture '" + fileName + "' was saved");
        return;
    }
    Capture& c = it->second;
    // Only one share waits per picture: a second call before the file is written replaces the
    // message.
    if (c.state == ShareResult::State::Pending) {
        c.shareWaiting = true;
        c.message = message;
        return;
    }
    offer(c.file, message);
}

std::vector<std::filesystem::path> SdlShare::takePendingCaptures() {
    std::vector<std::filesystem::path> out;
    for (auto& file : pending_) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        // create_directories() returns false for a folder that already exists, so the error code
        // and the directory test decide instead.
        if (ec || !std::filesystem::is_directory(file.parent_path(), ec)) {
            Log::warning("cannot save the screenshot: the folder " + file.parent_path().string() + " cannot be made" +
                         (ec ? ": " + ec.message() : std::string()));
            if (Capture* c = byFile(file)) fail(*c, "圖片資料夾無法建立");
            continue;
        }
        out.push_back(file);
    }
    pending_.clear();
    return out;
}

void SdlShare::captureDone(const std::filesystem::path& file, bool ok) {
    if (ok) Log::info("screenshot saved to " + file.string());
    else Log::warning("the screenshot " + file.string() + " could not be written");
    Capture* c = byFile(file);
    if (!c) return;
    if (!ok) {
        fail(*c, "圖片無法寫入");
        return;
    }
    c->state = ShareResult::State::Saved;
    // Cleared before offer() runs the callbacks, so a waiting share goes out once.
    if (c->shareWaiting) {
        c->shareWaiting = false;
        offer(c->file, c->message);
    }
}

void SdlShare::offer(const std::filesystem::path& file, const std::string& message) {
    // The picture is kept, not pushed at the player: a viewer over the game, or a raw path on
    // screen, would take them out of play. The game says where it went and offers to open it.
    if (notify && !message.empty()) notify(message);
    Log::info("shared " + file.string());
    if (handOff) handOff(file.string());
}

void SdlShare::reveal(const std::string& fileName) {
    ShareResult r = result(fileName);
    if (r.state != ShareResult::State::Saved) {
        Log::warning("nothing to open: no picture '" + fileName + "' was saved");
        return;
    }
    if (open && !open(r.file)) Log::info("no desktop opener to hand " + r.file + " to");
}

// The path is filled in even while the capture is pending or after it failed; only the state tells
// whether the file was written.
ShareResult SdlShare::result(const std::string& fileName) const {
    auto it = last_.find(stemOf(fileName));
    if (it == last_.end()) return {};
    const Capture& c = it->second;
    return {c.state, c.file.string(), c.problem};
}

}  // namespace zy
