#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/services/Assets.h"

namespace zy {

// The game's packaged files under one content root, loaded by relative name and kept once loaded.
// Names leave out the extension ("Images/狗" finds Images/狗.png, else Images/狗.svg) or carry one.
// A name that could lead outside the root is refused. Every failure returns null and describes
// itself in *error, or in the log when error is null.
class Resources {
public:
    // Root: $ZIYOU_CONTENT, else ZIYOU_CONTENT_DIR when this was compiled with it, else "content".
    static std::shared_ptr<Resources> makeDefault();

    Resources();
    explicit Resources(std::filesystem::path root);

    // Forgets everything loaded from the old root.
    void setRoot(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }

    // .png, then .svg; the size comes from the PNG header or the SVG's width, height and viewBox.
    std::shared_ptr<Sprite> sprite(std::string_view name, std::string* error = nullptr);
    // .wav, then .ogg; the length from the WAV header or the last Ogg page (0 when unreadable).
    std::shared_ptr<AudioClip> sound(std::string_view name, std::string* error = nullptr);
    // A file of a kind that a layer above reads into an object: found by name as the others are,
    // read, handed to `parse` once per file and kept. Kinds: "animation" (.anim.yaml; media's
    // loadAnimation). On a problem parse leaves it in `problem` and returns null.
    using Parse = std::shared_ptr<void> (*)(const std::string& text, std::string stem, std::string& problem);
    std::shared_ptr<void> parsed(std::string_view kind, std::string_view name, std::string* error, Parse parse);
    // As named, or with any extension the loaders try.
    bool exists(std::string_view name) const;

private:
    template <class T>
    struct Cache {
        std::map<std::string, std::shared_ptr<T>, std::less<>> byName;
        std::map<std::string, std::shared_ptr<T>, std::less<>> byPath;  // one object per file
    };

    // The first existing candidate file; nullopt with err set otherwise.
    std::optional<std::filesystem::path> locate(std::string_view name, std::span<const std::string_view> extensions,
                                                const char* noun, std::string& err) const;
    template <class T, class Load>
    std::shared_ptr<T> fetch(Cache<T>& cache, std::string_view name, std::span<const std::string_view> extensions,
                             const char* noun, std::string* error, Load&& load);

    std::filesystem::path root_;
    Cache<Sprite> sprites_;
    Cache<AudioClip> sounds_;
    std::map<std::string, Cache<void>, std::less<>> parsed_;  // by kind
};

}  // namespace zy
