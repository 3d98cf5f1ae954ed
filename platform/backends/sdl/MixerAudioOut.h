#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/AudioOut.h"

struct Mix_Chunk;

namespace zy {

struct ClipChunks;

// Sound through SDL_mixer: one mixer channel per voice, pitch by playing a resampled copy of the
// clip (made once per clip and pitch). Without an audio device it opens SDL's dummy driver, and
// failing that goes silent; either way it says so in one log line and the game goes on.
class MixerAudioOut : public AudioOut {
public:
    enum class Open { Now, Later };
    // Later: the device stays closed, and everything silent, until open().
    explicit MixerAudioOut(Open when = Open::Now);
    ~MixerAudioOut() override;
    MixerAudioOut(const MixerAudioOut&) = delete;
    MixerAudioOut& operator=(const MixerAudioOut&) = delete;

    // Opens the device, the first time only. Without the sound library it logs one error and
    // everything stays silent.
    void open();
    // Starts loading the sound library on another thread, so that open() finds it there.
    static void preload();

    // A device (possibly the dummy one) is open and mixing.
    bool mixing() const { return open_; }

    int play(const AudioClip& clip, float volume, float pitch, bool loop) override;
    void stop(int voice) override;
    bool playing(int voice) const override;
    void setVolume(int voice, float v) override;
    void setPitch(int voice, float p) override;

    // Sound made in memory (speech): mono signed 16-bit samples at `rate` Hz. 0 when it cannot play.
    int playSamples(const std::vector<int16_t>& samples, int rate, float volume);

    // The voice is streamed from its file rather than played from a decoded copy.
    bool streaming(int voice) const {
        auto it = voices_.find(voice);
        return it != voices_.end() && it->second.music;
    }

    // Closes the device; every call afterwards still answers, silently.
    void shutdown();

    static constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;
    // Frames of interleaved 16-bit audio played `pitch` times faster, by linear interpolation.
    static std::vector<int16_t> resample(const int16_t* frames, size_t frameCount, int channels, float pitch);

private:
    struct Voice {
        int channel = -1;
        Mix_Chunk* owned = nullptr;  // freed with the voice
        std::shared_ptr<void> clipData;  // keeps the clip's chunks while the voice plays
        const Mix_Chunk* base = nullptr;  // the clip's chunk at pitch 1
        float volume = 1, pitch = 1;
        bool loop = false;
        uint64_t startedMs = 0;
        double startFrame = 0;  // where in the clip (pitch 1 frames) the channel started
        float silentLength = 0;  // seconds a voice of a silent output lasts; < 0 loops
        bool music = false;  // streamed by the mixer's music player, not on a channel
        std::string path;  // a streamed clip's file
    };
    std::shared_ptr<ClipChunks> dataFor(const AudioClip& clip);
    bool startMusic(const AudioClip& clip, Voice& v);
    void stopMusic(int id);
    Mix_Chunk* chunkFor(const AudioClip& clip, float pitch, std::shared_ptr<void>& keep, const Mix_Chunk** base);
    int startChannel(Mix_Chunk* chunk, bool loop, float volume);
    void forget(int id, Voice& v);
    void reap();
    int newVoice(Voice v);

    bool tried_ = false;  // open() ran
    bool open_ = false;
    bool audioStarted_ = false;
    int frequency_ = 44100, channels_ = 2;
    uint16_t format_ = 0;
    uint64_t generation_ = 0;
    std::map<int, Voice> voices_;
    // Nodes of voices that ended, for the next sounds: a click in play allocates nothing.
    static constexpr size_t kSpareVoices = 32;
    std::vector<std::map<int, Voice>::node_type> spareVoices_;
    void dropVoice(std::map<int, Voice>::iterator it);
    Mix_Chunk* deviceChunk(const std::vector<int16_t>& samples, int rate) const;
    std::vector<int> channelVoice_;
    int nextId_ = 1;
    int musicVoice_ = 0;  // the voice the mixer streams, if any
    std::vector<std::weak_ptr<ClipChunks>> streamed_;
};

}  // namespace zy
