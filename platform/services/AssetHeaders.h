#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zy {

// Bytes to read the header of an image or a sound from: a file, or memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // n bytes at offset into buf; false when fewer are there.
    virtual bool read(uint64_t offset, unsigned char* buf, size_t n) const = 0;
};

class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, unsigned char* buf, size_t n) const override;

private:
    std::string_view bytes_;
};

// The natural size of a PNG from its IHDR chunk.
bool pngSize(const ByteSource& in, int& w, int& h);
// The size of an SVG from the width and height of its root (absolute units), else its viewBox;
// 0 for a side it does not give, or one too large for an int.
bool svgSize(const ByteSource& in, int& w, int& h);
// Seconds of a RIFF WAVE sound: the data chunk over the byte rate, or the fact chunk's samples.
bool wavLength(const ByteSource& in, float& seconds);
// Seconds of an Ogg Vorbis or Opus stream from its last page's granule position; true with 0 when
// the stream opens but its length cannot be read.
bool oggLength(const ByteSource& in, float& seconds);

}  // namespace zy
