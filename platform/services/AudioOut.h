#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Assets.h"

namespace zy {

class Runtime;

// Where audio players send their sounds. A backend mixes real voices; the default only records.
class AudioOut {
public:
    static std::shared_ptr<AudioOut> makeDefault();  // a RecordingAudioOut
    virtual ~AudioOut();
    // Returns the id of the new voice (never 0, so 0 can mean "no voice").
    virtual int play(const AudioClip& clip, float volume, float pitch, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual bool playing(int voice) const = 0;
    virtual void setVolume(int voice, float v) = 0;
    virtual void setPitch(int voice, float p) = 0;
    virtual void installedIn(Runtime&) {}
};

// Keeps every call in order, and voices as a mixer would: one plays until its clip's length has
// passed on the unscaled clock (sounds go on while the game is paused), until stopped, or for ever
// when looping. Its clock is that of the runtime it was installed in (none: time stands at 0).
class RecordingAudioOut : public AudioOut {
public:
    enum class Call { Play, Stop, SetVolume, SetPitch };
    struct Event {
        Call call;
        int voice = 0;
        std::string clip;  // name of the voice's clip
        float volume = 0;  // Play and SetVolume
        float pitch = 0;  // Play and SetPitch
        bool loop = false;  // Play
        double at = 0;  // unscaled time of the call
    };
    struct Voice {
        std::string clip;
        float volume = 1, pitch = 1;
        bool loop = false;
        float length = 0;
        double startedAt = 0;
        bool stopped = false;
    };

    int play(const AudioClip& clip, float volume, float pitch, bool loop) override;
    void stop(int voice) override;
    bool playing(int voice) const override;
    void setVolume(int voice, float v) override;
    void setPitch(int voice, float p) override;
    void installedIn(Runtime& runtime) override { runtime_ = &runtime; }

    // Every voice ever started, by id; null for an id never handed out.
    const Voice* voice(int id) const;
    // Events of one kind, in order.
    std::vector<Event> eventsOf(Call call) const;

    std::vector<Event> events;

private:
    double now() const;
    const Runtime* runtime_ = nullptr;
    std::map<int, Voice> voices_;
    int nextId_ = 1;
};

}  // namespace zy
