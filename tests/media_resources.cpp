/*
 * Checks how Resources and loadAnimation find, measure, share and refuse media. The helpers at the
 * top build minimal PNG, WAV and Ogg files byte by byte, with headers that state a size or length
 * but little or no real content. The fixture writes them into a fresh temporary root, and a test
 * then asks for them by name and compares the result or the error text. Loaded assets stay shared
 * inside the fixture's Resources until its root changes, so tests use new names when they need a
 * new load.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/media/AnimationClip.h"
#include "platform/services/Resources.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Bytes = std::vector<unsigned char>;

// Writes the high byte first, as PNG wants: 0x12345678 becomes 12 34 56 78. The shift count is
// signed so that the loop can end below zero.
void put32be(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
}
// Keeps only the low 16 bits of v. The wider little-endian writers are built on this one, low half
// first, so 0x12345678 becomes 78 56 34 12.
void put16le(Bytes& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32le(Bytes& b, uint32_t v) {
    put16le(b, v & 0xffff);
    put16le(b, v >> 16);
}
void put64le(Bytes& b, uint64_t v) {
    put32le(b, static_cast<uint32_t>(v));
    put32le(b, static_cast<uint32_t>(v >> 32));
}
void putText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// The bitwise CRC-32 that PNG uses, without a table. The expression 0u - (c & 1) is all ones when
// the low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32(const unsigned char* p, size_t n) {
    uint32_t c = 0xffffffff;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// The length counts the data alone, while the checksum covers type and data but not the length.
// That is why start is taken after the length is written. Empty data is fine, since the four type
// bytes remain to be summed.
void pngChunk(Bytes& b, const std::string& type, const Bytes& data) {
    put32be(b, static_cast<uint32_t>(data.size()));
    size_t start = b.size();
    putText(b, type);
    b.insert(b.end(), data.begin(), data.end());
    put32be(b, crc32(&b[start], b.size() - start));
}

// Holds the signature, an IHDR for 8-bit RGBA and an IEND, but no pixel data. A size read from it
// can therefore come only from the header, and a test can claim a huge picture with a tiny file.
Bytes png(uint32_t w, uint32_t h) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put32be(ihdr, w);
    put32be(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    pngChunk(b, "IHDR", ihdr);
    pngChunk(b, "IEND", {});
    return b;
}

struct WavFormat {
    uint32_t rate;
    uint16_t channels, bits;
    // A frame is one sample for every channel, so the length in seconds is frames / rate whatever
    // the channel count.
    uint32_t frames;
    bool listChunkFirst;  // an odd-sized chunk before the samples, as editors write
};

// Writes PCM with silent samples. The block size is the bytes of one frame: 2 channels of 24 bits
// give 6, so 96000 frames take 576000 bytes. The body is built first because the RIFF header needs
// its size, which includes the WAVE tag.
Bytes wav(const WavFormat& f) {
    uint32_t block = f.channels * f.bits / 8, dataSize = f.frames * block;
    Bytes body;
    putText(body, "WAVE");
    putText(body, "fmt ");
    put32le(body, 16);
    put16le(body, 1);
    put16le(body, f.channels);
    put32le(body, f.rate);
    put32le(body, f.rate * block);
    put16le(body, block);
    put16le(body, f.bits);
    if (f.listChunkFirst) {
        putText(body, "LIST");
        // The chunk declares 3 bytes but takes 4, as RIFF pads odd chunks to an even length. A
        // reader that forgets the pad byte looks for the data chunk one byte too early.
        put32le(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0});
    }
    putText(body, "data");
    put32le(body, dataSize);
    body.insert(body.end(), dataSize, 0);
    Bytes b;
    putText(b, "RIFF");
    put32le(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Writes one page holding one whole packet. The packet must be shorter than 255 bytes, because its
// size goes into a single lacing byte and 255 there would mean that the packet continues.
void oggPage(Bytes& b, uint8_t flags, uint64_t granule, uint32_t serial, uint32_t seq, const Bytes& packet) {
    putText(b, "OggS");
    b.push_back(0);
    b.push_back(flags);
    put64le(b, granule);
    put32le(b, serial);
    put32le(b, seq);
    put32le(b, 0);  // checksum, not read
    b.push_back(1);
    b.push_back(static_cast<unsigned char>(packet.size()));
    b.insert(b.end(), packet.begin(), packet.end());
}

// A Vorbis stream of `samples` at `rate`, followed by a page of another stream that ends later.
Bytes oggVorbis(uint32_t rate, uint64_t samples) {
    // The Vorbis identification packet, 30 bytes long, from which the reader gets the sample rate.
    Bytes id = {1};
    putText(id, "vorbis");
    put32le(id, 0);
    id.push_back(2);
    put32le(id, rate);
    id.insert(id.end(), 12, 0);
    id.push_back(0xb8);
    id.push_back(1);
    Bytes b;
    // Flag 2 opens a stream and 4 ends it. The length is the last granule of the stream with the
    // Vorbis serial, divided by the rate. For 66150 samples at 44100 that is 1.5 seconds; taking
    // the final page of the file, which has another serial, would give 15.
    oggPage(b, 2, 0, 0x1234, 0, id);
    oggPage(b, 0, samples / 2, 0x1234, 1, Bytes(40, 7));
    oggPage(b, 4, samples, 0x1234, 2, Bytes(40, 7));
    oggPage(b, 4, samples * 10, 0x9999, 0, Bytes(10, 1));
    return b;
}

class MediaResources : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in the string itself, so the path is copied to base only
    // afterwards. The root has a non-ASCII name to exercise such paths throughout, and "outside"
    // lies beside it, beyond what a name may reach. If the directory cannot be made, the fatal
    // assertion skips the test body.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ziyou-media-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        root = base / "內容";
        for (const char* d : {"Images", "Sounds", "Animations"}) fs::create_directories(root / d);
        fs::create_directories(base / "outside");
        res.setRoot(root);
    }
    // The error code keeps a failed clean-up from throwing. Symbolic links are removed as links,
    // without following them.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a test reads it back.
    void write(const fs::path& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

    fs::path base, root;
    Resources res;
};

TEST_F(MediaResources, SpriteSizesComeFromPngHeaderOrSvgAttributes) {
    write(root / "Images" / "狗.png", png(37, 21));
    std::string error;
    auto dog = res.sprite("Images/狗", &error);
    ASSERT_TRUE(dog) << error;
    EXPECT_EQ(dog->name, "狗");
    EXPECT_EQ(dog->width, 37);
    EXPECT_EQ(dog->height, 21);
    EXPECT_TRUE(fs::path(dog->path).is_absolute());
    // Compares the identity of the files rather than the text of the paths, so another spelling of
    // the temporary directory still passes.
    EXPECT_TRUE(fs::equivalent(dog->path, root / "Images" / "狗.png"));

    struct Case {
        std::string attributes;
        int width, height;
    };
    // Explicit sizes come first, with units turned into pixels at 96 to the inch, so 2.54cm is 96.
    // A missing side follows the viewBox ratio: width 200 with a 100 by 50 box gives 200 × 50 /
    // 100 = 100. Percentages fall back to the viewBox, and a side that cannot be known is 0.
    const std::vector<Case> cases = {
        {R"(width="64" height="32")", 64, 32},
        {R"(width="64px" height=" 32px ")", 64, 32},
        {R"(viewBox="0 0 120 60")", 120, 60},
        {R"(viewBox="10,10,30,40" width="100%" height="100%")", 30, 40},
        {R"(width="1in" height="2.54cm")", 96, 96},
        {R"(width="200" viewBox="0 0 100 50")", 200, 100},
        {R"(height="30" viewBox="0 0 100 50")", 60, 30},
        {R"()", 0, 0},
        // A side too large for an int is unknown, not a wrapped-round number.
        {R"(width="3e9" height="12")", 0, 12},
        {R"(height="1e300" viewBox="0 0 1 1e-300")", 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string name = "Images/s" + std::to_string(i);
        // The prolog and the comment before the root must be skipped, and the 1 by 1 rect inside
        // must not be taken for the picture's size.
        write(root / (name + ".svg"), "<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" " +
                                          cases[i].attributes + "><rect width=\"1\" height=\"1\"/></svg>\n");
        auto s = res.sprite(name, &error);
        ASSERT_TRUE(s) << cases[i].attributes << ": " << error;
        EXPECT_EQ(s->name, "s" + std::to_string(i));
        EXPECT_EQ(s->width, cases[i].width) << cases[i].attributes;
        EXPECT_EQ(s->height, cases[i].height) << cases[i].attributes;
    }
}

// A picture is decoded whole before it is scaled to its card: one that would cost more than
// 4096 × 4096 pixels (64 MB) is refused from its header. An SVG is drawn at the size it is shown.
TEST_F(MediaResources, PicturesOverThePixelBudgetAreRefusedBeforeDecoding) {
    struct Case {
        uint32_t w, h;
        bool fits;
    };
    // 16384 × 1024 is exactly as many pixels as 4096 × 4096, so the limit is on area, not on a
    // side. 4097 × 4096 is 4096 pixels over. The last size would wrap to 1 if multiplied in 32
    // bits and so seem to fit.
    const std::vector<Case> cases = {{4096, 4096, true}, {16384, 1024, true}, {4097, 4096, false},
                                     {30000, 30000, false}, {0x7fffffff, 0x7fffffff, false}};
    for (const Case& c : cases) {
        std::string name = "Images/p" + std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(name);
        write(root / (name + ".png"), png(c.w, c.h));
        std::string error;
        auto s = res.sprite(name, &error);
        EXPECT_EQ(s != nullptr, c.fits) << error;
        if (!c.fits) {
            EXPECT_NE(error.find(" is " + std::to_string(c.w) + "×" + std::to_string(c.h) + " pixels, "), std::string::npos)
                << error;
            EXPECT_NE(error.find("a picture may have at most 4096×4096 (64 MB)"), std::string::npos) << error;
        }
    }
    write(root / "Images" / "huge.svg", std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="30000" height="30000"/>)"));
    EXPECT_TRUE(res.sprite("Images/huge"));
}

TEST_F(MediaResources, SoundLengthsComeFromWavAndOggHeaders) {
    const WavFormat formats[] = {
        {22050, 2, 16, 11025, false},
        {8000, 1, 8, 12345, true},
        {48000, 2, 24, 96000, true},
    };
    std::string error;
    for (size_t i = 0; i < std::size(formats); ++i) {
        std::string name = "Sounds/w" + std::to_string(i);
        write(root / (name + ".wav"), wav(formats[i]));
        auto clip = res.sound(name, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name, "w" + std::to_string(i));
        // The cast avoids integer division, which would make 11025 / 22050 zero instead of 0.5.
        EXPECT_NEAR(clip->length, double(formats[i].frames) / formats[i].rate, 1e-5) << name;
    }

    write(root / "Sounds" / "叫.ogg", oggVorbis(44100, 66150));
    auto ogg = res.sound("Sounds/叫", &error);
    ASSERT_TRUE(ogg) << error;
    EXPECT_NEAR(ogg->length, 66150.0 / 44100, 1e-5);
}

// The files sharing a name differ in size or length, so the result shows which was opened: PNG
// goes before SVG and WAV before Ogg. The WAV lasts 250 / 1000 = 0.25 seconds and the Ogg 4.
TEST_F(MediaResources, ExtensionsAreTriedInOrderUnlessTheNameHasOne) {
    write(root / "Images" / "貓.png", png(1, 2));
    write(root / "Images" / "貓.svg", std::string(R"(<svg width="5" height="6"/>)"));
    write(root / "Sounds" / "ding.wav", wav({1000, 1, 8, 250, false}));
    write(root / "Sounds" / "ding.ogg", oggVorbis(1000, 4000));

    EXPECT_EQ(res.sprite("Images/貓")->width, 1);
    EXPECT_EQ(res.sprite("Images/貓.svg")->width, 5);
    EXPECT_NEAR(res.sound("Sounds/ding")->length, 0.25f, 1e-5);
    EXPECT_NEAR(res.sound("Sounds/ding.ogg")->length, 4.0f, 1e-5);
}

TEST_F(MediaResources, LoadedAssetsAreSharedPerFileUntilTheRootChanges) {
    write(root / "Images" / "狗.png", png(4, 4));
    auto first = res.sprite("Images/狗");
    ASSERT_TRUE(first);
    // These compare pointers, not contents. Different spellings of one file must lead to the same
    // object, so sharing goes by the file found and not by the name given.
    EXPECT_EQ(res.sprite("Images/狗"), first);
    EXPECT_EQ(res.sprite("Images/狗.png"), first);
    EXPECT_EQ(res.sprite("./Images/狗"), first);

    // A file that appears after a failed look-up is found then.
    std::string error;
    EXPECT_FALSE(res.sound("Sounds/late", &error));
    write(root / "Sounds" / "late.wav", wav({1000, 1, 8, 100, false}));
    EXPECT_TRUE(res.sound("Sounds/late", &error)) << error;

    fs::path other = base / "other";
    fs::create_directories(other / "Images");
    write(other / "Images" / "狗.png", png(9, 9));
    res.setRoot(other);
    EXPECT_EQ(res.root(), other);
    auto second = res.sprite("Images/狗");
    ASSERT_TRUE(second);
    // The first sprite is still held here, so its address cannot be reused and a different pointer
    // proves a new load. The width of 9 shows that it came from the new root.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->width, 9);
}

TEST_F(MediaResources, NamesStayInsideTheRoot) {
    // Real pictures lie where the straying names would lead, so a refusal cannot be mistaken for a
    // file that is merely missing.
    write(root / "Images" / "狗.png", png(2, 2));
    write(base / "outside" / "secret.png", png(2, 2));
    write(base / "secret.png", png(2, 2));
    fs::create_directory_symlink(base / "outside", root / "Images" / "escape");

    struct Case {
        std::string name;
        bool loads;
    };
    // An absolute path is refused even when it points inside the root, and so is a link within the
    // root that leads out of it. The s suffix keeps the zero byte in the name; without it the
    // literal would end there and load as the plain picture.
    const std::vector<Case> cases = {
        {"Images/狗", true},
        {"Images/狗.png", true},
        {(base / "secret").string(), false},
        {(root / "Images" / "狗").string(), false},
        {"../secret", false},
        {"Images/../../secret", false},
        {"Images/escape/secret", false},
        {"Images/狗\0.png"s, false},
        {"Images\\狗", false},
        {"~/secret", false},
        {"", false},
    };
    LogCapture quiet;
    for (const Case& c : cases) {
        std::string error;
        auto s = res.sprite(c.name, &error);
        EXPECT_EQ(s != nullptr, c.loads) << "'" << c.name << "': " << error;
        if (!c.loads) {
            EXPECT_NE(error.find("refused"), std::string::npos) << "'" << c.name << "': " << error;
        }
        // exists must agree with loading, so that it cannot tell a caller about files beyond the
        // root.
        EXPECT_EQ(res.exists(c.name), c.loads) << "'" << c.name << "'";
    }
}

TEST_F(MediaResources, MissingAndBrokenFilesAreReported) {
    std::string error;
    EXPECT_EQ(res.sprite("Images/x", &error), nullptr);
    EXPECT_EQ(error, "no sprite 'Images/x' under " + root.string());
    EXPECT_EQ(res.sound("Sounds/x", &error), nullptr);
    EXPECT_EQ(error, "no sound 'Sounds/x' under " + root.string());
    EXPECT_EQ(loadAnimation(res, "Animations/x", &error), nullptr);
    EXPECT_EQ(error, "no animation 'Animations/x' under " + root.string());

    write(root / "Images" / "fake.png", std::string("GIF89a and more bytes than a header"));
    write(root / "Images" / "fake.svg", std::string("<html><body/></html>"));
    // The length is given because the literal contains zero bytes. The RIFF size of 16 is right
    // for WAVE plus 12 bytes, but no format or data chunk follows.
    write(root / "Sounds" / "fake.wav", std::string("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
    write(root / "Sounds" / "fake.ogg", std::string("ID3 tag, not an ogg stream"));
    for (const char* name : {"Images/fake.png", "Images/fake.svg"}) {
        // Cleared so that a message left from the previous file cannot satisfy the check.
        error.clear();
        EXPECT_EQ(res.sprite(name, &error), nullptr) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    for (const char* name : {"Sounds/fake.wav", "Sounds/fake.ogg"}) {
        error.clear();
        EXPECT_EQ(res.sound(name, &error), nullptr) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }

    // Without an error argument the failure goes to the log instead. The capture starts only here,
    // so the count of one belongs to this look-up.
    LogCapture log;
    EXPECT_EQ(res.sprite("Images/y"), nullptr);
    ASSERT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("no sprite 'Images/y'"));
}

TEST_F(MediaResources, AnimationsLoadFromYamlFiles) {
    write(root / "Animations" / "PairCorrect.anim.yaml",
          std::string("length: 0.4\nwrap: once\ncurves:\n  - property: scale.x\n    keys: [[0, 1], [0.2, 1.2], [0.4, 1]]\n"
                      "  - path: Label\n    property: alpha\n    keys: [[0, 1], [0.4, 0]]\n"));
    // The unknown property stands on the third line of this file, which is the line the error has
    // to name.
    write(root / "Animations" / "Broken.anim.yaml", std::string("length: 1\ncurves:\n  - property: size\n    keys: [[0, 1]]\n"));
    std::string error;
    auto clip = loadAnimation(res, "Animations/PairCorrect", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name, "PairCorrect");
    EXPECT_FLOAT_EQ(clip->length, 0.4f);
    EXPECT_EQ(clip->curves.size(), 2u);
    EXPECT_EQ(loadAnimation(res, "Animations/PairCorrect.anim.yaml"), clip);

    EXPECT_EQ(loadAnimation(res, "Animations/Broken", &error), nullptr);
    EXPECT_NE(error.find("Broken.anim.yaml"), std::string::npos) << error;
    EXPECT_NE(error.find("line 3: "), std::string::npos) << error;
    EXPECT_TRUE(res.exists("Animations/PairCorrect"));
    EXPECT_FALSE(res.exists("Animations/Missing"));
}

// A name the file system cannot take is refused as too long, not as a path that leads astray.
TEST_F(MediaResources, OverlongNamesAreRefusedAsSuch) {
    // The first name is 7 + 4993 = 5000 bytes in all. The second is only 309, well under the total
    // limit, so it is the 300-byte part that gets it refused.
    struct Case {
        std::string name;
        std::string says;
    } cases[] = {
        {"Images/" + std::string(4993, 'a'), "refused: name too long (5,000 bytes, limit 1,024)"},
        {"Images/" + std::string(300, 'a') + "/b", "refused: a part of the name is too long (300 bytes between '/', limit 255)"},
    };
    LogCapture quiet;
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(res.sprite(c.name, &error), nullptr);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find("outside"), std::string::npos) << error;
        EXPECT_LT(error.size(), 300u) << "the message shows the name's start only";
        error.clear();
        EXPECT_EQ(loadAnimation(res, c.name, &error), nullptr);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// 10 million keys once took the memory of the game; the file is refused by its size before it is
// read, and a clip just over the key budget by its keys.
TEST_F(MediaResources, ClipsBeyondTheirLimitsAreRefusedNamingThem) {
    auto clip = [&](const char* name, long keys) {
        std::ofstream out(root / "Animations" / (std::string(name) + ".anim.yaml"), std::ios::binary);
        out << "curves:\n  - property: alpha\n    keys: [";
        for (long i = 0; i < keys; ++i) out << (i ? ",[0,1]" : "[0,1]");
        out << "]\n";
    };
    clip("TenMillion", 10'000'000);
    clip("OverBudget", 10'001);
    clip("AtBudget", 10'000);
    const auto size = fs::file_size(root / "Animations" / "TenMillion.anim.yaml");
    std::string sizeText = std::to_string(size);
    // Inserts the commas from the right, so the positions still to come do not shift: 60000040
    // becomes 60000,040 and then 60,000,040. Stopping above 0 avoids a leading comma.
    for (int i = static_cast<int>(sizeText.size()) - 3; i > 0; i -= 3) sizeText.insert(static_cast<size_t>(i), ",");

    std::string error;
    EXPECT_EQ(loadAnimation(res, "Animations/TenMillion", &error), nullptr);
    EXPECT_NE(error.find("TenMillion.anim.yaml: too large (" + sizeText + " bytes, limit 256 KB)"), std::string::npos) << error;
    EXPECT_EQ(loadAnimation(res, "Animations/OverBudget", &error), nullptr);
    EXPECT_NE(error.find("line 3: more than 10,000 keys in the clip (limit 10,000)"), std::string::npos) << error;
    auto at = loadAnimation(res, "Animations/AtBudget", &error);
    ASSERT_TRUE(at) << error;
    EXPECT_EQ(at->curves.at(0).keys.size(), 10'000u);
}

// Whatever a reader throws stays with its file: the caller gets an error, the game goes on.
TEST_F(MediaResources, WhatAParserThrowsStaysWithItsFile) {
    write(root / "Animations" / "Any.anim.yaml", std::string("length: 1\n"));
    // The return type is spelled out because the body never returns, and it would otherwise be
    // deduced as void.
    auto throwing = [](const std::string&, std::string, std::string&) -> std::shared_ptr<void> { throw std::bad_alloc(); };
    std::string error;
    EXPECT_EQ(res.parsed("animation", "Animations/Any", &error, throwing), nullptr);
    EXPECT_NE(error.find("Any.anim.yaml cannot be read: std::bad_alloc"), std::string::npos) << error;
}

// The environment belongs to the whole process, so the old state is put back for later tests. The
// value is copied first, since setenv may invalidate what getenv returned; afterwards old only
// tells whether the variable was set. The check is an EXPECT, so the restore runs even when it
// fails.
TEST(MediaResourcesRoot, DefaultRootFollowsTheEnvironment) {
    const char* old = std::getenv("ZIYOU_CONTENT");
    std::string saved = old ? old : "";
    setenv("ZIYOU_CONTENT", "/tmp/ziyou-content-here", 1);
    EXPECT_EQ(Resources::makeDefault()->root(), fs::path("/tmp/ziyou-content-here"));
    if (old)
        setenv("ZIYOU_CONTENT", saved.c_str(), 1);
    else
        unsetenv("ZIYOU_CONTENT");
}

}  // namespace
}  // namespace zy
