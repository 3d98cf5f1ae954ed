#include "platform/services/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// The XDG conventions ignore relative values, as they would depend on the working directory.
std::string absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    return v;
}

std::string homeDir() {
    std::string home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, so a fixed size stands in.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry yields 0 with found left null, so both are tested. pw_dir points
    // into buf, and the returned string copies it before buf goes away.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Reads one shell-style assignment value: "$HOME/..." or an absolute path, double quoted, with
// backslash escapes. Empty when the value is of any other form.
std::string parseUserDirValue(std::string_view raw, const std::string& home) {
    if (raw.size() < 2 || raw.front() != '"') return {};
    std::string value;
    size_t i = 1;
    for (; i < raw.size() && raw[i] != '"'; ++i) {
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // value.
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
    }
    // The loop ran off the end without meeting the closing quote.
    if (i >= raw.size()) return {};
    constexpr std::string_view homeVar = "$HOME";
    if (value.compare(0, homeVar.size(), homeVar) == 0) {
        if (home.empty()) return {};
        std::string rest = value.substr(homeVar.size());
        // Only a whole "$HOME" counts: with home "/home/a", "$HOME/Pics" becomes "/home/a/Pics",
        // but "$HOMEPICS" leaves "PICS" as the rest and is refused.
        if (!rest.empty() && rest.front() != '/') return {};
        value = home + rest;
    }
    if (value.empty() || value.front() != '/') return {};
    return value;
}

// A user folder that the user's settings name, whether or not it exists yet (it is made when a
// file is first saved there): $XDG_<NAME>_DIR, else its line in user-dirs.dirs, else ~/<fallback>,
// the folder the desktop's defaults create. Empty when the setting switches it off (the home
// folder itself) or no home is known.
fs::path fromUserDirs(const std::string& variable, const char* fallback) {
    std::string home = homeDir();
    std::string found = absoluteEnv(variable.c_str());
    if (found.empty()) {
        std::string config = absoluteEnv("XDG_CONFIG_HOME");
        if (config.empty() && !home.empty()) config = home + "/.config";
        if (!config.empty()) {
            std::ifstream in(fs::path(config) / "user-dirs.dirs");
            std::string line;
            const std::string key = variable + "=";
            while (in && std::getline(in, line)) {
                size_t start = line.find_first_not_of(" \t");
                if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
                // Later assignments win, as they would when the shell sources the file.
                found = parseUserDirValue(std::string_view(line).substr(start + key.size()), home);
            }
        }
    }
    if (found.empty()) return home.empty() ? fs::path() : fs::path(home) / fallback;
    // Pointing a user folder at the home folder is how the convention switches it off.
    auto plain = [](std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return fs::path(path).lexically_normal();
    };
    if (!home.empty() && plain(found) == plain(home)) return {};
    return found;
}

}  // namespace

fs::path userDataDir() {
    try {
        std::string data = absoluteEnv("XDG_DATA_HOME");
        if (!data.empty()) return fs::path(data) / "ziyou";
        std::string home = homeDir();
        if (!home.empty()) return fs::path(home) / ".local" / "share" / "ziyou";
        Log::warning("No home folder is known; keeping game data in ./ziyou-data");
        // A relative path, so in this last resort the data folder depends on the working
        // directory.
        return "ziyou-data";
    } catch (const std::exception& e) {
        Log::error(std::string("Cannot determine the data folder: ") + e.what());
        return "ziyou-data";
    }
}

fs::path userPicturesDir() {
    try {
        fs::path pictures = fromUserDirs("XDG_PICTURES_DIR", "Pictures");
        if (!pictures.empty()) return pictures;
    } catch (const std::exception& e) {
        Log::warning(std::string("Cannot read the pictures folder setting: ") + e.what());
    }
    return userDataDir();
}

fs::path userDocumentsDir() {
    try {
        fs::path documents = fromUserDirs("XDG_DOCUMENTS_DIR", "Documents");
        if (!documents.empty()) return documents;
    } catch (const std::exception& e) {
        Log::warning(std::string("Cannot read the documents folder setting: ") + e.what());
    }
    return userDataDir();
}

fs::path defaultPrefsFile() { return userDataDir() / "prefs.sqlite3"; }

fs::path defaultLogFile() { return userDataDir() / "ziyou.log"; }

}  // namespace zy
