/*
 * Saves a text by keeping it in memory or writing it to a folder; the returned name or path tells
 * the caller where it went, and an empty string reports a failed write.
 */
#include "platform/services/Exports.h"

#include <fstream>
#include <system_error>

#include "platform/core/Log.h"

namespace zy {

namespace fs = std::filesystem;

std::shared_ptr<Exports> Exports::makeDefault() { return std::make_shared<RecordingExports>(); }

Exports::~Exports() = default;

std::string RecordingExports::saveText(const std::string& fileName, const std::string& text) {
    saved.emplace_back(fileName, text);
    return fileName;
}

std::string FolderExports::saveText(const std::string& fileName, const std::string& text) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path name(fileName);
    fs::path target = folder / name;
    // Builds each candidate from the original name: with table.csv taken it tries "table (2).csv",
    // then "table (3).csv".
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a write error that appears only then is still caught
        // below.
        out.close();
        if (!out) {
            Log::error("Cannot write " + target.string());
            fs::remove(target, ec);
            return {};
        }
    }
    Log::info("Saved " + target.string());
    if (handOff) handOff(target);
    return tellNameOnly ? target.filename().string() : target.string();
}

}  // namespace zy
