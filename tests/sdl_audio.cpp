/*
 * Exercises sound playback through SDL_mixer with no need for a sound card. A driver is named in
 * SDL_AUDIODRIVER, a short tone is written to the temp directory, and clips pointing at it are
 * played. The variable must be set before a MixerAudioOut is built, since the device is looked for
 * during construction. play() returns an id, which the later calls use to change, query or stop
 * that sound. The resampling test needs no device, as it works on plain arrays.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/backends/sdl/MixerAudioOut.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope of a test, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer getenv returned. If the variable
        // was not set, old_ stays empty and the destructor unsets it again.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Half a second of a 440 Hz tone as a mono 16-bit WAV.
fs::path writeTone() {
    fs::path file = fs::temp_directory_path() / ("ziyou-tone-" + std::to_string(::getpid()) + ".wav");
    // 11025 samples of two bytes are 22050 bytes of data, so the RIFF size below is 36 + 22050 =
    // 22086.
    const int rate = 22050, n = rate / 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + n * 2);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(n * 2);
    // A square wave: samples 0 to 24 are -8000, 25 to 49 are 8000, and so on. A period of 50
    // samples at 22050 a second gives 441 Hz.
    for (int i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * ((i / 25) % 2 ? 1 : -1))));
    return file;
}

TEST(SdlAudio, ResamplingPlaysFramesFasterOrSlowerChannelByChannel) {
    struct Case {
        const char* name;
        std::vector<int16_t> in;
        int channels;
        float pitch;
        std::vector<int16_t> out;
    };
    const Case cases[] = {
        {"twice as fast keeps every other frame", {0, 100, 200, 300, 400, 500}, 1, 2, {0, 200, 400}},
        {"half speed interpolates between frames", {0, 100, 200}, 1, 0.5f, {0, 50, 100, 150, 200}},
        {"stereo channels stay apart", {0, 1000, 10, 1010, 20, 1020, 30, 1030}, 2, 2, {0, 1000, 20, 1020}},
        {"unchanged at pitch 1", {5, -5, 7}, 1, 1, {5, -5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length is passed in frames, not samples: 8 stereo samples are 4 frames. At pitch
        // 0.5, 3 frames are read at positions 0, 0.5, 1, 1.5 and 2, which gives 5.
        EXPECT_EQ(MixerAudioOut::resample(c.in.data(), c.in.size() / c.channels, c.channels, c.pitch), c.out);
    }
}

TEST(SdlAudio, WithoutADeviceItFallsBackQuietlyAndStillPlays) {
    fs::path tone = writeTone();
    AudioClip clip;
    clip.name = "tone";
    clip.path = tone.string();
    clip.length = 0.5f;
    LogCapture log;
    {
        // Declared before out and so destroyed after it: the variable holds for the output's whole
        // life.
        ScopedEnv noDevice("SDL_AUDIODRIVER", "no-such-driver");
        MixerAudioOut out;
        EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains("no audio device"));
        ASSERT_TRUE(out.mixing()) << "the dummy driver stands in";

        int a = out.play(clip, 0.8f, 1, false);
        int b = out.play(clip, 0.5f, 1.5f, true);
        EXPECT_NE(a, 0);
        EXPECT_NE(b, a);
        EXPECT_TRUE(out.playing(a));
        EXPECT_TRUE(out.playing(b));
        out.setPitch(b, 0.75f);
        EXPECT_TRUE(out.playing(b)) << "a pitch change goes on from where the sound is";
        out.stop(a);
        EXPECT_FALSE(out.playing(a));
        EXPECT_TRUE(out.playing(b));
        out.shutdown();
        EXPECT_FALSE(out.playing(b));
        EXPECT_NE(out.play(clip, 1, 1, false), 0) << "after shutdown calls still answer";
    }
    fs::remove(tone);
}

// The music is streamed: it loops past its end, follows volume changes, leaves the channels to the
// sounds, and turns into a decoded copy, still playing, when its pitch changes.
TEST(SdlAudio, LoopingMusicIsStreamedAndStillLoopsAndFades) {
    // The final 0 keeps a driver that is already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fs::path tone = writeTone();
    AudioClip music, sound;
    music.name = sound.name = "tone";
    music.path = sound.path = tone.string();
    music.length = sound.length = 0.5f;
    MixerAudioOut out;
    ASSERT_TRUE(out.mixing());
    int m = out.play(music, 0.5f, 1, true);
    EXPECT_TRUE(out.streaming(m));
    // Passing -1 reads the music volume without changing it. MIX_MAX_VOLUME is 128, so 0.5 gives
    // 64 here and 0.25 gives 32 below.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    int second = out.play(music, 1, 1, true);
    EXPECT_FALSE(out.streaming(second)) << "one stream at a time; another loop plays decoded";
    int once = out.play(sound, 1, 1, false);
    EXPECT_FALSE(out.streaming(once));

    out.setVolume(m, 0.25f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    SDL_Delay(800);  // past the clip's end
    EXPECT_TRUE(out.playing(m)) << "the stream loops";
    EXPECT_FALSE(out.playing(once));

    out.setPitch(m, 1.5f);
    EXPECT_FALSE(out.streaming(m));
    EXPECT_TRUE(out.playing(m)) << "a pitch change goes on from where the music is";
    EXPECT_FALSE(Mix_PlayingMusic());
    int again = out.play(music, 1, 1, true);
    EXPECT_TRUE(out.streaming(again)) << "the stream is free again";
    out.stop(again);
    EXPECT_FALSE(out.playing(again));
    EXPECT_FALSE(Mix_PlayingMusic());
    out.shutdown();
    fs::remove(tone);
}

TEST(SdlAudio, AMissingFileIsLoggedAndIsNeverPlaying) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    LogCapture log;
    MixerAudioOut out;
    AudioClip clip;
    clip.name = "gone";
    clip.path = "/nonexistent/gone.wav";
    // A clip that can't be loaded still gets a nonzero id, so failure shows in playing() and the
    // log, not in the id.
    int v = out.play(clip, 1, 1, false);
    EXPECT_NE(v, 0);
    EXPECT_FALSE(out.playing(v));
    EXPECT_TRUE(log.contains("/nonexistent/gone.wav"));
}

}  // namespace
}  // namespace zy
