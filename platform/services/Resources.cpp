/*
 * Turns a relative content name into a shared object for one file under the content root. The
 * public loaders each give fetch a list of extensions and a load step; fetch looks in the name
 * cache, asks locate for a file, looks in the path cache and only then runs the step. A failure's
 * text is written where it happens and travels back through one string, which fetch hands to the
 * caller or logs. For pictures and sounds the load step fills in only the name, the path and the
 * measured size or length.
 */
#include "platform/services/Resources.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/AssetHeaders.h"
#include "platform/services/ResourcePath.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// The order is the priority: locate takes the first extension that has a file, so a .png hides an
// .svg of the same name.
constexpr std::string_view kSpriteExtensions[] = {".png", ".svg"};
constexpr std::string_view kSoundExtensions[] = {".wav", ".ogg"};
constexpr std::string_view kAnimationExtensions[] = {".anim.yaml"};
// Clips are a few hundred bytes; their parser builds a whole node tree in memory first.
constexpr std::uintmax_t kMaxParsedFileBytes = 256u << 10;
// A picture is decoded whole, four bytes a pixel, before it is scaled to its card: a small file can
// claim gigabytes. Over this it is refused from its header alone.
constexpr uint64_t kMaxPictureSide = 4096;
// The budget covers the total area, not each side: 8192×2048 comes to exactly this many bytes and
// passes.
constexpr uint64_t kMaxPictureBytes = kMaxPictureSide * kMaxPictureSide * 4;  // 64 MB

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    // The casts matter for names beyond ASCII: their bytes may be negative as char, and
    // std::tolower is undefined for those.
    return std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// The result points into the extension table, not into name, so it outlives the name. It is empty
// when nothing matches, which stemOf relies on to cut nothing off.
std::string_view matchingExtension(std::string_view name, std::span<const std::string_view> extensions) {
    for (auto e : extensions)
        if (endsWithNoCase(name, e)) return e;
    return {};
}

// A name as it can be shown in a message; a runaway one only by its start.
std::string shown(std::string_view name) {
    constexpr size_t kShown = 80;
    std::string s;
    for (char c : name.substr(0, kShown)) s += c == '\0' ? std::string("\\0") : std::string(1, c);
    return name.size() > kShown ? s + "..." : s;
}

// The file's name without the extension its loader knows it by ("PairCorrect" for PairCorrect.anim.yaml).
std::string stemOf(const fs::path& file, std::span<const std::string_view> extensions) {
    std::string f = file.filename().string();
    std::string_view e = matchingExtension(f, extensions);
    return f.substr(0, f.size() - e.size());
}

// Reads from an open file; the size is taken once.
class FileBytes final : public ByteSource {
public:
    explicit FileBytes(const fs::path& file) : in_(file, std::ios::binary) {
        std::error_code ec;
        size_ = fs::file_size(file, ec);
        // A file that cannot be opened or measured counts as empty, so read refuses every request
        // for one or more bytes.
        if (ec || !in_) size_ = 0;
    }
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, unsigned char* buf, size_t n) const override {
        // Comparing n with what is left, rather than adding offset and n, cannot overflow; the
        // first test keeps the subtraction from wrapping below zero.
        if (offset > size_ || n > size_ - offset) return false;
        // An earlier short read leaves the stream in a failed state, in which seeking would fail
        // too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n));
        return static_cast<size_t>(in_.gcount()) == n;
    }

private:
    // Mutable because read is const yet moves the stream's position. That shared position also
    // means two reads must not run at the same time.
    mutable std::ifstream in_;
    uint64_t size_ = 0;
};

// At most limit + 1 bytes, so a file that grows while it is read still shows as too large.
bool readText(const fs::path& file, std::string& out, std::uintmax_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<size_t>(limit) + 1);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(in.gcount()));
    // A file shorter than the buffer sets the fail and end flags, which is the normal case here;
    // only bad() marks a real read error.
    return !in.bad();
}

std::string withCommas(std::uintmax_t n) {
    std::string digits = std::to_string(n), s;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets
        // one before the 2 and one before the 5, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

// For 300000 bytes against the 262144 limit this reads "too large (300,000 bytes, limit 256 KB)".
std::string tooLarge(std::uintmax_t bytes, std::uintmax_t limit) {
    return "too large (" + withCommas(bytes) + " bytes, limit " + withCommas(limit >> 10) + " KB)";
}

// Why a picture of this size cannot be shown, or "".
std::string overBudget(std::string_view name, const Sprite& s) {
    // Negative sides count as 0. Two sides at the largest 32-bit int, times 4, still fit in 64
    // bits, so a huge claim cannot wrap round to a small one. 5000×4000 gives 80,000,000 bytes,
    // over the 67,108,864 allowed.
    uint64_t decoded = uint64_t(std::max(s.width, 0)) * uint64_t(std::max(s.height, 0)) * 4;
    if (decoded <= kMaxPictureBytes) return {};
    return "sprite '" + shown(name) + "': " + s.path + " is " + std::to_string(s.width) + "×" + std::to_string(s.height) +
           " pixels, " + std::to_string(decoded >> 20) + " MB decoded; a picture may have at most " +
           std::to_string(kMaxPictureSide) + "×" + std::to_string(kMaxPictureSide) + " (" +
           std::to_string(kMaxPictureBytes >> 20) + " MB)";
}

}  // namespace

std::shared_ptr<Resources> Resources::makeDefault() {
    // A variable that is set but empty is treated as unset.
    if (const char* env = std::getenv("ZIYOU_CONTENT"); env && *env) return std::make_shared<Resources>(env);
#ifdef ZIYOU_CONTENT_DIR
    return std::make_shared<Resources>(ZIYOU_CONTENT_DIR);
#else
    return std::make_shared<Resources>("content");
#endif
}

Resources::Resources() : root_("content") {}

Resources::Resources(fs::path root) : root_(std::move(root)) {}

// The caches must go with the root, since the same name may now mean another file. Objects that
// callers still hold stay alive through their own pointers.
void Resources::setRoot(fs::path root) {
    root_ = std::move(root);
    sprites_ = {};
    sounds_ = {};
    parsed_.clear();
}

std::optional<fs::path> Resources::locate(std::string_view name, std::span<const std::string_view> extensions,
                                          const char* noun, std::string& err) const {
    // Checked before any path is built from the name.
    if (!isSafeResourceName(name)) {
        err = std::string(noun) + " name '" + shown(name) + "' refused: names are relative paths that stay under " +
              root_.string();
        return std::nullopt;
    }
    std::vector<std::string> candidates;
    // A name that already ends in a known extension, in any case, is tried only as it stands. Any
    // other ending is treated as part of the name: sprite "a.jpg" looks for "a.jpg.png", then
    // "a.jpg.svg".
    if (!matchingExtension(name, extensions).empty())
        candidates.emplace_back(name);
    else
        for (auto e : extensions) candidates.push_back(std::string(name) + std::string(e));
    if (std::string tooLong = resourceNameLengthProblem(name); !tooLong.empty()) {
        err = std::string(noun) + " '" + shown(name) + "' refused: " + tooLong;
        return std::nullopt;
    }
    for (auto& c : candidates) {
        std::string why;
        std::optional<fs::path> p = resolveResource(root_, c, &why);
        // A refused candidate ends the whole search, even if a later extension might have matched;
        // a candidate that is merely absent lets the loop go on.
        if (!p) {
            err = std::string(noun) + " '" + shown(name) + "' refused: " + why;
            return std::nullopt;
        }
        std::error_code ec;
        if (fs::is_regular_file(*p, ec)) return p;
    }
    err = "no " + std::string(noun) + " '" + shown(name) + "' under " + root_.string();
    return std::nullopt;
}

// Both caches hold owning pointers, so an object lives at least until setRoot. Failures are not
// remembered: the next request looks at the disk again and can find a file added meanwhile. *error
// is written only on failure.
template <class T, class Load>
std::shared_ptr<T> Resources::fetch(Cache<T>& cache, std::string_view name, std::span<const std::string_view> extensions,
                                    const char* noun, std::string* error, Load&& load) {
    if (auto it = cache.byName.find(name); it != cache.byName.end()) return it->second;
    std::string err;
    std::shared_ptr<T> made;
    if (std::optional<fs::path> file = locate(name, extensions, noun, err)) {
        std::error_code ec;
        // One spelling per file makes the path usable as a key, so "Images/狗" and "Images/狗.png"
        // end up sharing one object. If the absolute path cannot be told, the path as found serves
        // instead.
        fs::path absolute = fs::absolute(*file, ec).lexically_normal();
        if (ec) absolute = *file;
        std::string key = absolute.string();
        if (auto it = cache.byPath.find(key); it != cache.byPath.end()) {
            made = it->second;
        } else {
            // Whatever a reader throws (a header claiming a huge size, a parser out of memory) stays
            // with this file.
            try {
                made = load(absolute, stemOf(absolute, extensions), err);
            } catch (const std::exception& e) {
                made = nullptr;
                err = std::string(noun) + " '" + shown(name) + "': " + absolute.string() + " cannot be read: " + e.what();
            } catch (...) {
                made = nullptr;
                err = std::string(noun) + " '" + shown(name) + "': " + absolute.string() + " cannot be read";
            }
            if (made) cache.byPath.emplace(key, made);
        }
    }
    if (!made) {
        if (error)
            *error = err;
        else
            Log::error(err);
        return nullptr;
    }
    // Recorded for a path cache hit as well, so the next request under this name skips the file
    // system.
    cache.byName.emplace(std::string(name), made);
    return made;
}

std::shared_ptr<Sprite> Resources::sprite(std::string_view name, std::string* error) {
    return fetch(sprites_, name, kSpriteExtensions, "sprite", error,
                 [&](const fs::path& file, std::string stem, std::string& err) -> std::shared_ptr<Sprite> {
                     auto s = std::make_shared<Sprite>();
                     s->name = std::move(stem);
                     s->path = file.string();
                     // The extension alone picks the reader, so a PNG's content under an .svg name
                     // is read as SVG.
                     bool svg = endsWithNoCase(s->path, ".svg");
                     FileBytes bytes(file);
                     if (svg ? !svgSize(bytes, s->width, s->height) : !pngSize(bytes, s->width, s->height)) {
                         err = "sprite '" + shown(name) + "': " + s->path + " is not " + (svg ? "an SVG" : "a PNG") +
                               " image";
                         return nullptr;
                     }
                     if (!svg) err = overBudget(name, *s);
                     // For an SVG, which the pixel budget does not cover, err is still empty here:
                     // locate writes to it only when it fails, and then this step does not run.
                     if (!err.empty()) return nullptr;
                     return s;
                 });
}

std::shared_ptr<AudioClip> Resources::sound(std::string_view name, std::string* error) {
    return fetch(sounds_, name, kSoundExtensions, "sound", error,
                 [&](const fs::path& file, std::string stem, std::string& err) -> std::shared_ptr<AudioClip> {
                     auto c = std::make_shared<AudioClip>();
                     c->name = std::move(stem);
                     c->path = file.string();
                     bool ogg = endsWithNoCase(c->path, ".ogg");
                     FileBytes bytes(file);
                     // As with sprites, the extension chooses between the two readers, and
                     // c->length is filled in by the same call that accepts or rejects the file.
                     if (ogg ? !oggLength(bytes, c->length) : !wavLength(bytes, c->length)) {
                         err = "sound '" + shown(name) + "': " + c->path + " is not " + (ogg ? "an Ogg" : "a WAV") +
                               " sound";
                         return nullptr;
                     }
                     return c;
                 });
}

// The parser is not part of the cache key. A second request for the same kind and file gets the
// object that the first parser made, so all callers of one kind must agree on the type behind the
// void pointer.
std::shared_ptr<void> Resources::parsed(std::string_view kind, std::string_view name, std::string* error, Parse parse) {
    std::span<const std::string_view> extensions;
    if (kind == "animation") extensions = kAnimationExtensions;
    if (extensions.empty() || !parse) {
        std::string err = "no kind of file '" + std::string(kind) + "' to read '" + shown(name) + "' as";
        if (error) *error = err;
        else Log::error(err);
        return nullptr;
    }
    auto it = parsed_.find(kind);
    // Each kind has its own cache, made on first use. Map entries do not move, so the reference
    // given to fetch stays valid even if another kind is added.
    if (it == parsed_.end()) it = parsed_.emplace(std::string(kind), Cache<void>{}).first;
    // A copy, because fetch needs a null-terminated string and a string_view does not promise one.
    const std::string noun(kind);
    return fetch(it->second, name, extensions, noun.c_str(), error,
                 [&](const fs::path& file, std::string stem, std::string& err) -> std::shared_ptr<void> {
                     std::error_code ec;
                     std::uintmax_t size = fs::file_size(file, ec);
                     // Refuses a large file before reading any of it. If the size cannot be told,
                     // the bounded read below still enforces the limit.
                     if (!ec && size > kMaxParsedFileBytes) {
                         err = file.string() + ": " + tooLarge(size, kMaxParsedFileBytes);
                         return nullptr;
                     }
                     std::string text;
                     if (!readText(file, text, kMaxParsedFileBytes)) {
                         err = noun + " '" + shown(name) + "': " + file.string() + " cannot be read";
                         return nullptr;
                     }
                     // Reached when the file grew after it was measured, or could not be measured:
                     // readText returns up to one byte over the limit, which is enough to tell.
                     if (text.size() > kMaxParsedFileBytes) {
                         err = file.string() + ": " + tooLarge(text.size(), kMaxParsedFileBytes);
                         return nullptr;
                     }
                     std::string problem;
                     auto made = parse(text, std::move(stem), problem);
                     // Named from the content root, as designers write it: the same line on every machine.
                     fs::path rel = file.lexically_relative(root_);
                     // With root /content, a problem in /content/Images/a.anim.yaml is reported as
                     // "Images/a.anim.yaml, " and the parser's text. The full path is used when
                     // the relative one is empty, as when only one of the two paths is absolute,
                     // or climbs out of the root.
                     if (!made) err = (rel.empty() || *rel.begin() == ".." ? file : rel).generic_string() + ", " + problem;
                     return made;
                 });
}

// Nothing is opened or parsed, so true does not promise that a loader accepts the file. The bare
// name counts too, whatever its extension: "notes.txt" can exist here although sprite would look
// for "notes.txt.png".
bool Resources::exists(std::string_view name) const {
    if (!isSafeResourceName(name)) return false;
    std::vector<std::string> candidates{std::string(name)};
    for (auto list : {std::span<const std::string_view>(kSpriteExtensions), std::span<const std::string_view>(kSoundExtensions),
                      std::span<const std::string_view>(kAnimationExtensions)})
        for (auto e : list) candidates.push_back(std::string(name) + std::string(e));
    for (auto& c : candidates) {
        std::optional<fs::path> p = resolveResource(root_, c);
        std::error_code ec;
        // Unlike in locate, a candidate that is refused is passed over and the remaining ones are
        // still tried.
        if (p && fs::is_regular_file(*p, ec)) return true;
    }
    return false;
}

}  // namespace zy
