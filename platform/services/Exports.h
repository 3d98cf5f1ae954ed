#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zy {

// Hands a file the game made (a table of progress) to the player: on a desktop a file in a folder
// of theirs, in a browser a download.
class Exports {
public:
    static std::shared_ptr<Exports> makeDefault();  // a RecordingExports
    virtual ~Exports();
    // Where the file went, for the player to read (a path, or the browser's downloads); empty when
    // it could not be saved, after logging why.
    virtual std::string saveText(const std::string& fileName, const std::string& text) = 0;
};

// Keeps every file in memory.
class RecordingExports : public Exports {
public:
    std::string saveText(const std::string& fileName, const std::string& text) override;
    std::vector<std::pair<std::string, std::string>> saved;  // name, text
};

// Writes into a folder, never over an existing file: "name (2).csv" then.
class FolderExports : public Exports {
public:
    explicit FolderExports(std::filesystem::path folder) : folder(std::move(folder)) {}
    std::string saveText(const std::string& fileName, const std::string& text) override;
    std::filesystem::path folder;
    // Runs after a file is written (the browser hands it to a download).
    std::function<void(const std::filesystem::path&)> handOff;
    // Where a download lands is the browser's business: the player reads the file's name only.
    bool tellNameOnly = false;
};

}  // namespace zy
