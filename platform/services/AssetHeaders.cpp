/*
 * Works out the pixel size of PNG and SVG pictures and the length of WAV and Ogg sounds without
 * decoding pixels or samples. The parsers are independent, keep no state, and pull their bytes
 * through ByteSource::read, whose false result marks data that is too short. A false return means
 * the format was not recognised or lacks something required; svgSize and oggLength may also return
 * true with 0 for a value they could not find.
 */
#include "platform/services/AssetHeaders.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zy {
namespace {

// Shifts make the result independent of the host's byte order and of alignment. PNG numbers are
// big-endian; RIFF and Ogg need the little-endian readers below.
uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t le64(const unsigned char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

std::string_view chars(const unsigned char* p, size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// An absolute SVG length in pixels (96 per inch); nullopt for relative units or junk.
std::optional<double> svgLength(std::string_view text) {
    std::string s(text);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // strtod also accepts "inf" and "nan", hence the finiteness test. Zero and negative lengths
    // count as not given, which lets the view box supply the side.
    if (end == s.c_str() || !std::isfinite(v) || v <= 0) return std::nullopt;
    std::string unit(end);
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](unsigned char c) { return std::isspace(c); }), unit.end());
    static const std::pair<const char*, double> kUnits[] = {{"", 1},        {"px", 1},      {"in", 96},
                                                           {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"pt", 96.0 / 72},
                                                           {"pc", 16}};
    // The rest of the text must match a unit exactly: "72 pt" gives 96, while "100%" and "2em"
    // match nothing.
    for (auto& [u, factor] : kUnits)
        if (unit == u) return v * factor;
    return std::nullopt;
}

// Pixels as an int; a side too large for one is as good as unknown.
int side(const std::optional<double>& v) { return v && *v < INT_MAX ? static_cast<int>(std::lround(*v)) : 0; }

}  // namespace

bool MemoryBytes::read(uint64_t offset, unsigned char* buf, size_t n) const {
    // Subtracting after the first test avoids the wrap-around that offset + n could suffer.
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    std::copy_n(bytes_.data() + offset, n, buf);
    return true;
}

bool pngSize(const ByteSource& in, int& w, int& h) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature (8), chunk length (4) and chunk type (4) put the width at byte 16 and the height
    // at 20, 24 bytes in all.
    unsigned char b[24];
    if (!in.read(0, b, sizeof b)) return false;
    if (!std::equal(kSignature, kSignature + 8, b) || chars(b + 12, 4) != "IHDR") return false;
    uint32_t width = be32(b + 16), height = be32(b + 20);
    // The upper bound also keeps the casts to int lossless.
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

bool svgSize(const ByteSource& in, int& w, int& h) {
    std::string text(static_cast<size_t>(in.size()), '\0');
    pugi::xml_document doc;
    if (!in.read(0, reinterpret_cast<unsigned char*>(text.data()), text.size())) return false;
    if (!doc.load_buffer(text.data(), text.size())) return false;
    pugi::xml_node svg = doc.document_element();
    std::string_view tag = svg.name();
    // Accepts a namespace prefix, as in "s:svg"; the size test demands at least one character
    // before the colon.
    if (tag != "svg" && !(tag.size() > 4 && tag.substr(tag.size() - 4) == ":svg")) return false;
    std::optional<double> width = svgLength(svg.attribute("width").value());
    std::optional<double> height = svgLength(svg.attribute("height").value());
    double box[4] = {0, 0, 0, 0};
    bool hasBox = false;
    if (const char* vb = svg.attribute("viewBox").value(); *vb) {
        std::string s(vb);
        std::replace(s.begin(), s.end(), ',', ' ');
        std::istringstream in(s);
        // Fewer than four numbers fail the stream, and the box is then ignored. The first two are
        // read only to reach the width and height.
        hasBox = static_cast<bool>(in >> box[0] >> box[1] >> box[2] >> box[3]) && box[2] > 0 && box[3] > 0;
    }
    // A missing side follows the view box's proportions.
    if (hasBox) {
        // With a 200 by 100 box and only a width of 50, the height becomes 50 * 100 / 200 = 25.
        // With neither side given, both fall through to the box's own 200 by 100.
        if (!width && height) width = *height * box[2] / box[3];
        if (!height && width) height = *width * box[3] / box[2];
        if (!width) width = box[2];
        if (!height) height = box[3];
    }
    w = side(width);
    h = side(height);
    return true;
}

bool wavLength(const ByteSource& in, float& seconds) {
    const uint64_t fileSize = in.size();
    unsigned char b[16];
    if (!in.read(0, b, 12) || chars(b, 4) != "RIFF" || chars(b + 8, 4) != "WAVE") return false;
    uint16_t format = 0;
    uint32_t rate = 0, byteRate = 0, factSamples = 0;
    bool haveFmt = false, haveFact = false;
    uint64_t at = 12;
    // Requiring a whole chunk header also keeps body within fileSize, so the subtraction for the
    // data chunk cannot wrap.
    while (at + 8 <= fileSize) {
        if (!in.read(at, b, 8)) return false;
        std::string_view id = chars(b, 4);
        uint64_t size = le32(b + 4);
        uint64_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || !in.read(body, b, 16)) return false;
            format = le16(b);
            rate = le32(b + 4);
            byteRate = le32(b + 8);
            haveFmt = true;
        } else if (id == "fact" && size >= 4) {
            if (!in.read(body, b, 4)) return false;
            factSamples = le32(b);
            haveFact = true;
        } else if (id == "data") {
            // The byte rate comes from the fmt chunk, so that one has to precede the data.
            if (!haveFmt) return false;
            // Streamed recordings may not know their size; the file does.
            uint64_t bytes = std::min(size, fileSize - body);
            bool pcmLike = format == 1 || format == 3 || format == 6 || format == 7 || format == 0xfffe;
            // A sample count is used only for formats outside the list above, and only if its
            // chunk came before the data; otherwise 176400 bytes at 88200 per second give 2
            // seconds.
            if (haveFact && !pcmLike && rate > 0) {
                seconds = static_cast<float>(double(factSamples) / rate);
                return true;
            }
            if (byteRate == 0) return false;
            seconds = static_cast<float>(double(bytes) / byteRate);
            return true;
        }
        // Chunks are padded to even length and size leaves out the pad byte: a 5-byte body at 20
        // puts the next header at 26.
        at = body + size + (size & 1);
    }
    return false;
}

// The first page must open an Ogg stream; the length is the last page's granule position in
// samples of the codec's rate (Vorbis: its own, Opus: always 48 kHz less the pre-skip).
bool oggLength(const ByteSource& in, float& seconds) {
    // Holds the largest first read: the fixed page header, up to 255 segment sizes (their count is
    // one byte) and 19 bytes of the first packet.
    unsigned char head[27 + 255 + 19];
    const uint64_t fileSize = in.size();
    if (!in.read(0, head, 27) || chars(head, 4) != "OggS") return false;
    // From here on the stream counts as recognised, and 0 stands until a length is found.
    seconds = 0;
    uint32_t serial = le32(head + 14);
    size_t segments = head[26];
    if (!in.read(27, head + 27, segments + 19)) return true;
    const unsigned char* packet = head + 27 + segments;
    double rate = 0, skip = 0;
    if (packet[0] == 1 && chars(packet + 1, 6) == "vorbis") {
        rate = le32(packet + 12);
    } else if (chars(packet, 8) == "OpusHead") {
        rate = 48000;
        skip = le16(packet + 10);
    }
    if (rate <= 0) return true;
    // A page is at most 65307 bytes, so the last one starts within this tail.
    uint64_t tail = std::min<uint64_t>(fileSize, 65536 + 27);
    std::vector<unsigned char> buf(static_cast<size_t>(tail));
    if (!in.read(fileSize - tail, buf.data(), buf.size())) return true;
    // Scans backwards so that the first match is the last page. The start index leaves a full
    // 27-byte header inside buf, and decrementing in the condition lets the unsigned index reach 0
    // and stop.
    for (size_t i = buf.size() >= 27 ? buf.size() - 27 + 1 : 0; i-- > 0;) {
        if (buf[i] != 'O' || chars(&buf[i], 4) != "OggS") continue;
        // Skips pages of other streams in the same file, and most chance "OggS" bytes within
        // packet data.
        if (buf[i + 4] != 0 || le32(&buf[i + 14]) != serial) continue;
        uint64_t granule = le64(&buf[i + 6]);
        if (granule == ~uint64_t(0)) continue;  // no packet ends on this page
        // An Opus granule of 96312 with a skip of 312 gives 96000 / 48000 = 2 seconds; a granule
        // below the skip gives 0.
        seconds = static_cast<float>(std::max(0.0, (double(granule) - skip) / rate));
        return true;
    }
    return true;
}

}  // namespace zy
