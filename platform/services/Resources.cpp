#include "platform/services/Resources.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/ResourcePath.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSpriteExtensions[] = {".png", ".svg"};
constexpr std::string_view kSoundExtensions[] = {".wav", ".ogg"};
constexpr std::string_view kAnimationExtensions[] = {".anim.yaml"};
// Clips are a few hundred bytes; their parser builds a whole node tree in memory first.
constexpr std::uintmax_t kMaxParsedFileBytes = 256u << 10;

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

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

uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t le64(const unsigned char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

bool readAt(std::ifstream& in, std::streamoff at, unsigned char* buf, size_t n) {
    in.clear();
    in.seekg(at);
    in.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
}

bool pngSize(const fs::path& file, int& w, int& h) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24];
    if (!readAt(in, 0, b, sizeof b)) return false;
    if (!std::equal(kSignature, kSignature + 8, b) || std::string_view(reinterpret_cast<char*>(b + 12), 4) != "IHDR")
        return false;
    uint32_t width = be32(b + 16), height = be32(b + 20);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

// An absolute SVG length in pixels (96 per inch); nullopt for relative units or junk.
std::optional<double> svgLength(std::string_view text) {
    std::string s(text);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v) || v <= 0) return std::nullopt;
    std::string unit(end);
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](unsigned char c) { return std::isspace(c); }), unit.end());
    static const std::pair<const char*, double> kUnits[] = {{"", 1},        {"px", 1},      {"in", 96},
                                                           {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"pt", 96.0 / 72},
                                                           {"pc", 16}};
    for (auto& [u, factor] : kUnits)
        if (unit == u) return v * factor;
    return std::nullopt;
}

bool svgSize(const fs::path& file, int& w, int& h) {
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return false;
    pugi::xml_node svg = doc.document_element();
    std::string_view tag = svg.name();
    if (tag != "svg" && !(tag.size() > 4 && tag.substr(tag.size() - 4) == ":svg")) return false;
    std::optional<double> width = svgLength(svg.attribute("width").value());
    std::optional<double> height = svgLength(svg.attribute("height").value());
    double box[4] = {0, 0, 0, 0};
    bool hasBox = false;
    if (const char* vb = svg.attribute("viewBox").value(); *vb) {
        std::string s(vb);
        std::replace(s.begin(), s.end(), ',', ' ');
        std::istringstream in(s);
        hasBox = static_cast<bool>(in >> box[0] >> box[1] >> box[2] >> box[3]) && box[2] > 0 && box[3] > 0;
    }
    // A missing side follows the view box's proportions.
    if (hasBox) {
        if (!width && height) width = *height * box[2] / box[3];
        if (!height && width) height = *width * box[3] / box[2];
        if (!width) width = box[2];
        if (!height) height = box[3];
    }
    w = width ? static_cast<int>(std::lround(*width)) : 0;
    h = height ? static_cast<int>(std::lround(*height)) : 0;
    return true;
}

bool wavLength(const fs::path& file, float& seconds) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    auto fileSize = static_cast<std::streamoff>(fs::file_size(file, ec));
    if (ec) return false;
    unsigned char b[16];
    if (!readAt(in, 0, b, 12) || std::string_view(reinterpret_cast<char*>(b), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<char*>(b + 8), 4) != "WAVE")
        return false;
    uint16_t format = 0;
    uint32_t rate = 0, byteRate = 0, factSamples = 0;
    bool haveFmt = false, haveFact = false;
    std::streamoff at = 12;
    while (at + 8 <= fileSize) {
        if (!readAt(in, at, b, 8)) return false;
        std::string_view id(reinterpret_cast<char*>(b), 4);
        std::streamoff size = le32(b + 4);
        std::streamoff body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || !readAt(in, body, b, 16)) return false;
            format = le16(b);
            rate = le32(b + 4);
            byteRate = le32(b + 8);
            haveFmt = true;
        } else if (id == "fact" && size >= 4) {
            if (!readAt(in, body, b, 4)) return false;
            factSamples = le32(b);
            haveFact = true;
        } else if (id == "data") {
            if (!haveFmt) return false;
            // Streamed recordings may not know their size; the file does.
            std::streamoff bytes = std::min(size, fileSize - body);
            bool pcmLike = format == 1 || format == 3 || format == 6 || format == 7 || format == 0xfffe;
            if (haveFact && !pcmLike && rate > 0) {
                seconds = static_cast<float>(double(factSamples) / rate);
                return true;
            }
            if (byteRate == 0) return false;
            seconds = static_cast<float>(double(bytes) / byteRate);
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// The first page must open an Ogg stream; the length is the last page's granule position in
// samples of the codec's rate (Vorbis: its own, Opus: always 48 kHz less the pre-skip).
bool oggLength(const fs::path& file, float& seconds) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[27 + 255 + 19];
    std::error_code ec;
    auto fileSize = static_cast<std::streamoff>(fs::file_size(file, ec));
    if (ec || !readAt(in, 0, head, 27) || std::string_view(reinterpret_cast<char*>(head), 4) != "OggS") return false;
    seconds = 0;
    uint32_t serial = le32(head + 14);
    size_t segments = head[26];
    if (!readAt(in, 27, head + 27, segments + 19)) return true;
    const unsigned char* packet = head + 27 + segments;
    double rate = 0, skip = 0;
    if (packet[0] == 1 && std::string_view(reinterpret_cast<const char*>(packet + 1), 6) == "vorbis") {
        rate = le32(packet + 12);
    } else if (std::string_view(reinterpret_cast<const char*>(packet), 8) == "OpusHead") {
        rate = 48000;
        skip = le16(packet + 10);
    }
    if (rate <= 0) return true;
    // A page is at most 65307 bytes, so the last one starts within this tail.
    std::streamoff tail = std::min<std::streamoff>(fileSize, 65536 + 27);
    std::vector<unsigned char> buf(static_cast<size_t>(tail));
    if (!readAt(in, fileSize - tail, buf.data(), buf.size())) return true;
    for (size_t i = buf.size() >= 27 ? buf.size() - 27 + 1 : 0; i-- > 0;) {
        if (buf[i] != 'O' || std::string_view(reinterpret_cast<char*>(&buf[i]), 4) != "OggS") continue;
        if (buf[i + 4] != 0 || le32(&buf[i + 14]) != serial) continue;
        uint64_t granule = le64(&buf[i + 6]);
        if (granule == ~uint64_t(0)) continue;  // no packet ends on this page
        seconds = static_cast<float>(std::max(0.0, (double(granule) - skip) / rate));
        return true;
    }
    return true;
}

// At most limit + 1 bytes, so a file that grows while it is read still shows as too large.
bool readText(const fs::path& file, std::string& out, std::uintmax_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<size_t>(limit) + 1);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

std::string withCommas(std::uintmax_t n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
    return s;
}

std::string tooLarge(std::uintmax_t bytes, std::uintmax_t limit) {
    return "too large (" + withCommas(bytes) + " bytes, limit " + withCommas(limit >> 10) + " KB)";
}

}  // namespace

std::shared_ptr<Resources> Resources::makeDefault() {
    if (const char* env = std::getenv("ZIYOU_CONTENT"); env && *env) return std::make_shared<Resources>(env);
#ifdef ZIYOU_CONTENT_DIR
    return std::make_shared<Resources>(ZIYOU_CONTENT_DIR);
#else
    return std::make_shared<Resources>("content");
#endif
}

Resources::Resources() : root_("content") {}

Resources::Resources(fs::path root) : root_(std::move(root)) {}

void Resources::setRoot(fs::path root) {
    root_ = std::move(root);
    sprites_ = {};
    sounds_ = {};
    parsed_.clear();
}

std::optional<fs::path> Resources::locate(std::string_view name, std::span<const std::string_view> extensions,
                                          const char* noun, std::string& err) const {
    if (!isSafeResourceName(name)) {
        err = std::string(noun) + " name '" + shown(name) + "' refused: names are relative paths that stay under " +
              root_.string();
        return std::nullopt;
    }
    std::vector<std::string> candidates;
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

template <class T, class Load>
std::shared_ptr<T> Resources::fetch(Cache<T>& cache, std::string_view name, std::span<const std::string_view> extensions,
                                    const char* noun, std::string* error, Load&& load) {
    if (auto it = cache.byName.find(name); it != cache.byName.end()) return it->second;
    std::string err;
    std::shared_ptr<T> made;
    if (std::optional<fs::path> file = locate(name, extensions, noun, err)) {
        std::error_code ec;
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
    cache.byName.emplace(std::string(name), made);
    return made;
}

std::shared_ptr<Sprite> Resources::sprite(std::string_view name, std::string* error) {
    return fetch(sprites_, name, kSpriteExtensions, "sprite", error,
                 [&](const fs::path& file, std::string stem, std::string& err) -> std::shared_ptr<Sprite> {
                     auto s = std::make_shared<Sprite>();
                     s->name = std::move(stem);
                     s->path = file.string();
                     bool svg = endsWithNoCase(s->path, ".svg");
                     if (svg ? !svgSize(file, s->width, s->height) : !pngSize(file, s->width, s->height)) {
                         err = "sprite '" + shown(name) + "': " + s->path + " is not " + (svg ? "an SVG" : "a PNG") +
                               " image";
                         return nullptr;
                     }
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
                     if (ogg ? !oggLength(file, c->length) : !wavLength(file, c->length)) {
                         err = "sound '" + shown(name) + "': " + c->path + " is not " + (ogg ? "an Ogg" : "a WAV") +
                               " sound";
                         return nullptr;
                     }
                     return c;
                 });
}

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
    if (it == parsed_.end()) it = parsed_.emplace(std::string(kind), Cache<void>{}).first;
    const std::string noun(kind);
    return fetch(it->second, name, extensions, noun.c_str(), error,
                 [&](const fs::path& file, std::string stem, std::string& err) -> std::shared_ptr<void> {
                     std::error_code ec;
                     std::uintmax_t size = fs::file_size(file, ec);
                     if (!ec && size > kMaxParsedFileBytes) {
                         err = file.string() + ": " + tooLarge(size, kMaxParsedFileBytes);
                         return nullptr;
                     }
                     std::string text;
                     if (!readText(file, text, kMaxParsedFileBytes)) {
                         err = noun + " '" + shown(name) + "': " + file.string() + " cannot be read";
                         return nullptr;
                     }
                     if (text.size() > kMaxParsedFileBytes) {
                         err = file.string() + ": " + tooLarge(text.size(), kMaxParsedFileBytes);
                         return nullptr;
                     }
                     std::string problem;
                     auto made = parse(text, std::move(stem), problem);
                     // Named from the content root, as designers write it: the same line on every machine.
                     fs::path rel = file.lexically_relative(root_);
                     if (!made) err = (rel.empty() || *rel.begin() == ".." ? file : rel).generic_string() + ", " + problem;
                     return made;
                 });
}

bool Resources::exists(std::string_view name) const {
    if (!isSafeResourceName(name)) return false;
    std::vector<std::string> candidates{std::string(name)};
    for (auto list : {std::span<const std::string_view>(kSpriteExtensions), std::span<const std::string_view>(kSoundExtensions),
                      std::span<const std::string_view>(kAnimationExtensions)})
        for (auto e : list) candidates.push_back(std::string(name) + std::string(e));
    for (auto& c : candidates) {
        std::optional<fs::path> p = resolveResource(root_, c);
        std::error_code ec;
        if (p && fs::is_regular_file(*p, ec)) return true;
    }
    return false;
}

}  // namespace zy
