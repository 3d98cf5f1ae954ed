#include "platform/backends/sdl/MixerAudioOut.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef ZIYOU_MIXER_LIBRARY
#include <future>

#include "platform/backends/SharedLibrary.h"
#endif

#include "platform/core/Log.h"

namespace zy {
namespace {

#ifdef ZIYOU_MIXER_LIBRARY
// SDL_mixer and the codecs, synthesisers and sound servers it pulls in were a third of what the
// dynamic loader did before the first frame, and each library linked in also slows every later
// symbol lookup (the GL driver's, at the window's opening). So it is opened by its soname, on
// another thread, while the window opens.
#define ZIYOU_MIX_FUNCTIONS(X)                                                                                \
    X(AllocateChannels) X(CloseAudio) X(FreeChunk) X(FreeMusic) X(GetMusicPosition) X(GroupAvailable)        \
    X(HaltChannel) X(HaltMusic) X(Init) X(LoadMUS) X(LoadWAV) X(LoadWAV_RW) X(OpenAudio) X(PlayChannel)       \
    X(PlayMusic) X(Playing) X(PlayingMusic) X(QuerySpec) X(Quit) X(Volume) X(VolumeMusic)

struct MixApi {
#define ZIYOU_MIX_MEMBER(f) decltype(&Mix_##f) f = nullptr;
    ZIYOU_MIX_FUNCTIONS(ZIYOU_MIX_MEMBER)
#undef ZIYOU_MIX_MEMBER
};

MixApi g_mix;  // written once by loadMixer(), before any use
#define MIX(f) g_mix.f

// Empty when the library is there; why not otherwise. Once per process, whichever thread asks first.
const std::string& loadMixer() {
    static const std::string error = [] {
        // Decoders and the device live as long as the process may play.
        SharedLibrary lib(ZIYOU_MIXER_LIBRARY);
#define ZIYOU_MIX_BIND(f) lib.bind(g_mix.f, "Mix_" #f);
        ZIYOU_MIX_FUNCTIONS(ZIYOU_MIX_BIND)
#undef ZIYOU_MIX_BIND
        return lib.error();
    }();
    return error;
}
#else
#define MIX(f) Mix_##f
const std::string& loadMixer() {
    static const std::string linked;
    return linked;
}
#endif

}  // namespace

// A clip decoded for one opening of the mixer, with its pitched copies; kept in AudioClip::data.
struct ClipChunks {
    uint64_t generation = 0;
    Mix_Chunk* original = nullptr;  // decoded on first use as a chunk
    bool failed = false;
    Mix_Music* music = nullptr;  // the clip streamed from its file, for a looping voice
    std::map<int, Mix_Chunk*> pitched;  // by pitch × 100
    ~ClipChunks() {
        for (auto& [k, c] : pitched) MIX(FreeChunk)(c);
        if (original) MIX(FreeChunk)(original);
        if (music) MIX(FreeMusic)(music);
    }
};

namespace {

constexpr int kChannels = 32, kMaxChannels = 256;

// Every opening of a device decodes afresh: its output format may differ from the last one's.
uint64_t g_generation = 0;


int pitchKey(float p) { return static_cast<int>(std::lround(p * 100)); }

float clampPitch(float p) {
    if (!(p > 0)) return 1;
    return std::clamp(p, MixerAudioOut::kMinPitch, MixerAudioOut::kMaxPitch);
}

int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// A chunk that owns a copy of the bytes; Mix_FreeChunk frees both.
Mix_Chunk* chunkOf(const void* bytes, size_t size) {
    auto* buf = static_cast<Uint8*>(SDL_malloc(size ? size : 1));
    auto* c = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!buf || !c) {
        SDL_free(buf);
        SDL_free(c);
        return nullptr;
    }
    if (size) std::memcpy(buf, bytes, size);
    c->allocated = 1;
    c->abuf = buf;
    c->alen = static_cast<Uint32>(size);
    c->volume = MIX_MAX_VOLUME;
    return c;
}

std::vector<Uint8> wavBytes(const std::vector<int16_t>& samples, int rate) {
    auto u32 = [](std::vector<Uint8>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<Uint8>(x >> (8 * i)));
    };
    auto u16 = [](std::vector<Uint8>& v, uint16_t x) {
        v.push_back(static_cast<Uint8>(x));
        v.push_back(static_cast<Uint8>(x >> 8));
    };
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::vector<Uint8> w;
    w.reserve(44 + data);
    for (char c : std::string("RIFF")) w.push_back(static_cast<Uint8>(c));
    u32(w, 36 + data);
    for (char c : std::string("WAVEfmt ")) w.push_back(static_cast<Uint8>(c));
    u32(w, 16);
    u16(w, 1);  // PCM
    u16(w, 1);  // mono
    u32(w, static_cast<uint32_t>(rate));
    u32(w, static_cast<uint32_t>(rate) * 2);
    u16(w, 2);
    u16(w, 16);
    for (char c : std::string("data")) w.push_back(static_cast<Uint8>(c));
    u32(w, data);
    for (int16_t s : samples) u16(w, static_cast<uint16_t>(s));
    return w;
}

// Without a sound server or card SDL falls through to ALSA, whose library prints a page of
// complaints to stderr before failing; the dummy output is the answer anyway.
bool soundMayExist(std::string& why) {
#ifdef __EMSCRIPTEN__
    // A page always has WebAudio; the desktop's signs of a sound device mean nothing there.
    (void)why;
    return true;
#endif
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
    std::error_code ec;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"))
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (std::filesystem::exists(std::filesystem::path(run) / socket, ec)) return true;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    why = "no sound server and no sound card";
    return false;
}

}  // namespace

void MixerAudioOut::preload() {
#ifdef ZIYOU_MIXER_LIBRARY
    static std::future<void> loading = std::async(std::launch::async, [] { loadMixer(); });
#endif
}

MixerAudioOut::MixerAudioOut(Open when) {
    // Nodes for the sounds of play made now, not at a tap.
    spareVoices_.reserve(kSpareVoices);
    std::map<int, Voice> made;
    for (int i = 0; i < static_cast<int>(kSpareVoices); ++i) made.emplace(i, Voice{});
    while (!made.empty()) spareVoices_.push_back(made.extract(made.begin()));
    if (when == Open::Now) open();
}

void MixerAudioOut::open() {
    if (tried_) return;
    tried_ = true;
    if (const std::string& error = loadMixer(); !error.empty()) {
        Log::error("no sound: cannot load the sound library (" + error + "); sound is silent");
        return;
    }
    auto tryOpen = [this]() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        audioStarted_ = true;
        if (MIX(OpenAudio)(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
        return false;
    };
    std::string why;
    open_ = soundMayExist(why) && tryOpen();
    if (!open_) {
        if (why.empty()) why = SDL_GetError();
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        open_ = tryOpen();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        Log::warning("no audio device (" + why + "); sound is silent" + (open_ ? " (dummy output)" : ""));
    }
    if (!open_) return;
    MIX(Init)(MIX_INIT_OGG);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    MIX(QuerySpec)(&freq, &format, &channels);
    frequency_ = freq > 0 ? freq : 44100;
    channels_ = channels > 0 ? channels : 2;
    format_ = format;
    generation_ = ++g_generation;
    MIX(AllocateChannels)(kChannels);
    channelVoice_.assign(kChannels, 0);
}

MixerAudioOut::~MixerAudioOut() { shutdown(); }

void MixerAudioOut::shutdown() {
    if (!open_) return;
    MIX(HaltChannel)(-1);
    for (auto& [id, v] : voices_) forget(id, v);
    voices_.clear();
    // Streams read through the decoders, which go with the mixer; clips may outlive it.
    for (auto& w : streamed_)
        if (auto d = w.lock(); d && d->music) {
            MIX(FreeMusic)(d->music);
            d->music = nullptr;
        }
    streamed_.clear();
    musicVoice_ = 0;
    MIX(CloseAudio)();
    MIX(Quit)();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
    open_ = false;
    generation_ = 0;
}

std::vector<int16_t> MixerAudioOut::resample(const int16_t* in, size_t frames, int channels, float pitch) {
    std::vector<int16_t> out;
    if (frames == 0 || channels <= 0 || !(pitch > 0)) return out;
    size_t outFrames = static_cast<size_t>(static_cast<double>(frames - 1) / pitch) + 1;
    out.resize(outFrames * static_cast<size_t>(channels));
    for (size_t i = 0; i < outFrames; ++i) {
        double pos = static_cast<double>(i) * pitch;
        size_t i0 = std::min(static_cast<size_t>(pos), frames - 1);
        size_t i1 = std::min(i0 + 1, frames - 1);
        double f = pos - static_cast<double>(i0);
        for (int c = 0; c < channels; ++c) {
            double a = in[i0 * channels + c], b = in[i1 * channels + c];
            out[i * channels + c] = static_cast<int16_t>(std::lround(a + (b - a) * f));
        }
    }
    return out;
}

std::shared_ptr<ClipChunks> MixerAudioOut::dataFor(const AudioClip& clip) {
    auto data = std::static_pointer_cast<ClipChunks>(clip.data);
    if (!data || data->generation != generation_) {
        data = std::make_shared<ClipChunks>();
        data->generation = generation_;
        clip.data = data;
    }
    return data;
}

// A looping clip at its own pitch (the music) is streamed: decoded whole it would take megabytes
// and, at a scene's wake, a stall. The mixer streams one at a time; others play as chunks.
bool MixerAudioOut::startMusic(const AudioClip& clip, Voice& v) {
    if (!v.loop || pitchKey(v.pitch) != 100 || musicVoice_ != 0 || clip.path.empty()) return false;
    auto data = dataFor(clip);
    if (!data->music) {
        data->music = MIX(LoadMUS)(clip.path.c_str());
        if (!data->music) return false;
        streamed_.push_back(data);
    }
    MIX(VolumeMusic)(mixVolume(v.volume));
    if (MIX(PlayMusic)(data->music, -1) != 0) return false;
    v.clipData = data;
    v.music = true;
    v.path = clip.path;
    return true;
}

void MixerAudioOut::stopMusic(int id) {
    if (musicVoice_ != id) return;
    if (open_) MIX(HaltMusic)();
    musicVoice_ = 0;
}

Mix_Chunk* MixerAudioOut::chunkFor(const AudioClip& clip, float pitch, std::shared_ptr<void>& keep, const Mix_Chunk** base) {
    auto data = dataFor(clip);
    if (!data->original && !data->failed && !clip.path.empty()) {
        data->original = MIX(LoadWAV)(clip.path.c_str());
        data->failed = !data->original;
        if (!data->original) Log::error("cannot play the sound " + clip.path + ": " + SDL_GetError());
    }
    keep = data;
    *base = data->original;
    if (!data->original) return nullptr;
    int key = pitchKey(pitch);
    if (key == 100) return data->original;
    Mix_Chunk*& slot = data->pitched[key];
    if (!slot) {
        if (format_ != AUDIO_S16SYS) {
            Log::warning("the audio output is not 16-bit; sounds play at their own pitch");
            return data->original;
        }
        size_t frames = data->original->alen / (2u * static_cast<size_t>(channels_));
        auto pcm = resample(reinterpret_cast<const int16_t*>(data->original->abuf), frames, channels_, static_cast<float>(key) / 100);
        slot = chunkOf(pcm.data(), pcm.size() * sizeof(int16_t));
        if (!slot) return data->original;
    }
    return slot;
}

// The volume is set before the sound starts: the channel's old volume must not be heard for a moment.
int MixerAudioOut::startChannel(Mix_Chunk* chunk, bool loop, float volume) {
    int ch = MIX(GroupAvailable)(-1);
    if (ch < 0 && static_cast<int>(channelVoice_.size()) < kMaxChannels) {
        int n = std::min(kMaxChannels, static_cast<int>(channelVoice_.size()) + 16);
        MIX(AllocateChannels)(n);
        channelVoice_.resize(static_cast<size_t>(n), 0);
        ch = MIX(GroupAvailable)(-1);
    }
    if (ch < 0) {
        Log::warning("all " + std::to_string(channelVoice_.size()) + " sound channels are busy; a sound is dropped");
        return -1;
    }
    MIX(Volume)(ch, mixVolume(volume));
    return MIX(PlayChannel)(ch, chunk, loop ? -1 : 0);
}

int MixerAudioOut::newVoice(Voice v) {
    int id = nextId_++;
    if (v.channel >= 0) channelVoice_[static_cast<size_t>(v.channel)] = id;
    if (spareVoices_.empty()) {
        voices_[id] = std::move(v);
    } else {
        auto node = std::move(spareVoices_.back());
        spareVoices_.pop_back();
        node.key() = id;
        node.mapped() = std::move(v);
        voices_.insert(std::move(node));
    }
    return id;
}

void MixerAudioOut::dropVoice(std::map<int, Voice>::iterator it) {
    if (spareVoices_.size() >= kSpareVoices) {
        voices_.erase(it);
        return;
    }
    auto node = voices_.extract(it);
    node.mapped() = Voice{};  // lets go of the clip's data now
    spareVoices_.push_back(std::move(node));
}

void MixerAudioOut::forget(int id, Voice& v) {
    if (v.music) stopMusic(id);
    v.music = false;
    if (v.channel >= 0 && static_cast<size_t>(v.channel) < channelVoice_.size() && channelVoice_[static_cast<size_t>(v.channel)] == id) {
        // Halted first: the mixer must be done with a chunk before it is freed.
        if (open_) MIX(HaltChannel)(v.channel);
        channelVoice_[static_cast<size_t>(v.channel)] = 0;
    }
    if (v.owned) MIX(FreeChunk)(v.owned);
    v.owned = nullptr;
    v.channel = -1;
}

void MixerAudioOut::reap() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (playing(it->first)) {
            ++it;
            continue;
        }
        forget(it->first, it->second);
        dropVoice(it++);
    }
}

int MixerAudioOut::play(const AudioClip& clip, float volume, float pitch, bool loop) {
    reap();
    Voice v;
    v.volume = volume;
    v.pitch = clampPitch(pitch);
    v.loop = loop;
    v.startedMs = SDL_GetTicks64();
    if (!open_) {
        v.silentLength = loop ? -1 : clip.length / v.pitch;
        return newVoice(std::move(v));
    }
    if (startMusic(clip, v)) {
        int id = newVoice(std::move(v));
        musicVoice_ = id;
        return id;
    }
    Mix_Chunk* chunk = chunkFor(clip, v.pitch, v.clipData, &v.base);
    if (chunk) v.channel = startChannel(chunk, loop, volume);
    return newVoice(std::move(v));
}

Mix_Chunk* MixerAudioOut::deviceChunk(const std::vector<int16_t>& samples, int rate) const {
    // Linear interpolation to the device's rate, each frame repeated over its channels.
    const double step = static_cast<double>(rate) / frequency_;
    const size_t frames = static_cast<size_t>(static_cast<double>(samples.size() - 1) / step) + 1;
    const size_t channels = static_cast<size_t>(channels_);
    const bool f32 = format_ == AUDIO_F32SYS;
    const size_t bytes = frames * channels * (f32 ? 4 : 2);
    auto* buf = static_cast<Uint8*>(SDL_malloc(bytes));
    auto* c = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!buf || !c) {
        SDL_free(buf);
        SDL_free(c);
        return nullptr;
    }
    const size_t last = samples.size() - 1;
    for (size_t i = 0; i < frames; ++i) {
        double pos = static_cast<double>(i) * step;
        size_t i0 = std::min(static_cast<size_t>(pos), last), i1 = std::min(i0 + 1, last);
        double f = pos - static_cast<double>(i0);
        double s = samples[i0] + (samples[i1] - samples[i0]) * f;
        for (size_t ch = 0; ch < channels; ++ch) {
            if (f32) reinterpret_cast<float*>(buf)[i * channels + ch] = static_cast<float>(s / 32768.0);
            else reinterpret_cast<int16_t*>(buf)[i * channels + ch] = static_cast<int16_t>(std::lround(s));
        }
    }
    c->allocated = 1;
    c->abuf = buf;
    c->alen = static_cast<Uint32>(bytes);
    c->volume = MIX_MAX_VOLUME;
    return c;
}

int MixerAudioOut::playSamples(const std::vector<int16_t>& samples, int rate, float volume) {
    reap();
    Voice v;
    v.volume = volume;
    v.startedMs = SDL_GetTicks64();
    if (samples.empty() || rate <= 0) return 0;
    if (!open_) {
        v.silentLength = static_cast<float>(samples.size()) / static_cast<float>(rate);
        return newVoice(std::move(v));
    }
    // Mono speech made straight into the device's format: SDL's general conversion of a word takes
    // several milliseconds in a browser, inside a frame.
    if (format_ == AUDIO_S16SYS || format_ == AUDIO_F32SYS) v.owned = deviceChunk(samples, rate);
    if (!v.owned) {
        std::vector<Uint8> wav = wavBytes(samples, rate);
        v.owned = MIX(LoadWAV_RW)(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    }
    if (!v.owned) {
        Log::error(std::string("cannot play synthesised sound: ") + SDL_GetError());
        return 0;
    }
    v.channel = startChannel(v.owned, false, volume);
    return newVoice(std::move(v));
}

void MixerAudioOut::stop(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    forget(it->first, it->second);
    dropVoice(it);
}

bool MixerAudioOut::playing(int voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    const Voice& v = it->second;
    if (v.music) return open_ && musicVoice_ == voice && MIX(PlayingMusic)();
    if (!open_ || v.channel < 0) {
        if (open_) return false;
        if (v.silentLength < 0) return true;
        return static_cast<double>(SDL_GetTicks64() - v.startedMs) / 1000.0 < v.silentLength;
    }
    return channelVoice_[static_cast<size_t>(v.channel)] == voice && MIX(Playing)(v.channel);
}

void MixerAudioOut::setVolume(int voice, float vol) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = vol;
    if (!open_ || !playing(voice)) return;
    if (it->second.music) MIX(VolumeMusic)(mixVolume(vol));
    else MIX(Volume)(it->second.channel, mixVolume(vol));
}

// The channel goes on from where the sound is, at the new rate: a copy of the pitched clip starting
// there (rotated for a loop, so that it wraps round seamlessly).
void MixerAudioOut::setPitch(int voice, float p) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    p = clampPitch(p);
    if (pitchKey(p) == pitchKey(v.pitch)) {
        v.pitch = p;
        return;
    }
    uint64_t now = SDL_GetTicks64();
    if (v.music && open_ && playing(voice)) {
        // The stream cannot change pitch: the decoded clip goes on from the stream's place.
        auto data = std::static_pointer_cast<ClipChunks>(v.clipData);
        double at = data && data->music ? MIX(GetMusicPosition)(data->music) : 0;
        AudioClip probe;
        probe.path = v.path;
        probe.data = data;
        Mix_Chunk* base = chunkFor(probe, 1, v.clipData, &v.base);
        if (!base) return;
        int ch = startChannel(base, true, v.volume);
        if (ch < 0) return;
        stopMusic(voice);
        v.music = false;
        v.channel = ch;
        channelVoice_[static_cast<size_t>(ch)] = voice;
        v.startFrame = std::max(0.0, at) * frequency_;
        v.startedMs = now;
    }
    if (!open_ || !playing(voice) || !v.base) {
        if (!open_ && v.silentLength > 0) {
            double left = v.silentLength - static_cast<double>(now - v.startedMs) / 1000.0;
            v.silentLength = static_cast<float>(std::max(0.0, left) * v.pitch / p);
            v.startedMs = now;
        }
        v.pitch = p;
        return;
    }
    auto data = std::static_pointer_cast<ClipChunks>(v.clipData);
    size_t frameBytes = 2u * static_cast<size_t>(channels_);
    double total = static_cast<double>(v.base->alen / frameBytes);
    double at = v.startFrame + static_cast<double>(now - v.startedMs) / 1000.0 * frequency_ * v.pitch;
    if (v.loop) at = std::fmod(at, total);
    int ch = v.channel;
    if (at >= total) {
        stop(voice);
        return;
    }
    Mix_Chunk* pitched = nullptr;
    {
        AudioClip probe;
        probe.data = data;
        std::shared_ptr<void> keep;
        const Mix_Chunk* base = nullptr;
        pitched = chunkFor(probe, p, keep, &base);
    }
    if (!pitched) return;
    size_t frames = pitched->alen / frameBytes;
    size_t from = std::min(frames, static_cast<size_t>(at / p));
    std::vector<Uint8> bytes(pitched->abuf + from * frameBytes, pitched->abuf + frames * frameBytes);
    if (v.loop) bytes.insert(bytes.end(), pitched->abuf, pitched->abuf + from * frameBytes);
    Mix_Chunk* view = chunkOf(bytes.data(), bytes.size());
    if (!view) return;
    MIX(HaltChannel)(ch);
    if (v.owned) MIX(FreeChunk)(v.owned);
    v.owned = view;
    v.pitch = p;
    v.startFrame = at;
    v.startedMs = now;
    if (MIX(PlayChannel)(ch, view, v.loop ? -1 : 0) < 0) {
        channelVoice_[static_cast<size_t>(ch)] = 0;
        v.channel = -1;
    }
}

}  // namespace zy
