/*
 * Stands in for a mixer without making sound: play() hands out an id and stores the voice's
 * settings and start time, and playing() works out from the clock whether it would still be heard.
 * Play, stop and the setters also log an event with its time, unless the id is unknown, which only
 * warns. Voices are never erased, so voice() still answers after one has ended.
 */
#include "platform/services/AudioOut.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace zy {

std::shared_ptr<AudioOut> AudioOut::makeDefault() { return std::make_shared<RecordingAudioOut>(); }

AudioOut::~AudioOut() = default;

double RecordingAudioOut::now() const {
    return runtime_ ? runtime_->clock().unscaledTime() : 0.0;
}

int RecordingAudioOut::play(const AudioClip& clip, float volume, float pitch, bool loop) {
    int id = nextId_++;
    double t = now();
    voices_[id] = Voice{clip.name, volume, pitch, loop, clip.length, t, false};
    events.push_back({Call::Play, id, clip.name, volume, pitch, loop, t});
    return id;
}

void RecordingAudioOut::stop(int id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) {
        Log::warning("audio: stop of unknown voice " + std::to_string(id));
        return;
    }
    // Marks the voice instead of erasing it, which ends even a loop and keeps its settings
    // readable.
    it->second.stopped = true;
    events.push_back({Call::Stop, id, it->second.clip, 0, 0, false, now()});
}

bool RecordingAudioOut::playing(int id) const {
    auto it = voices_.find(id);
    if (it == voices_.end()) return false;
    const Voice& v = it->second;
    if (v.stopped) return false;
    // A clip of length 2 started at 10 plays until just before 12; one of length 0 plays only when
    // looped.
    return v.loop || now() < v.startedAt + v.length;
}

void RecordingAudioOut::setVolume(int id, float volume) {
    auto it = voices_.find(id);
    if (it == voices_.end()) {
        Log::warning("audio: volume change of unknown voice " + std::to_string(id));
        return;
    }
    it->second.volume = volume;
    events.push_back({Call::SetVolume, id, it->second.clip, volume, it->second.pitch, it->second.loop, now()});
}

void RecordingAudioOut::setPitch(int id, float pitch) {
    auto it = voices_.find(id);
    if (it == voices_.end()) {
        Log::warning("audio: pitch change of unknown voice " + std::to_string(id));
        return;
    }
    it->second.pitch = pitch;
    events.push_back({Call::SetPitch, id, it->second.clip, it->second.volume, pitch, it->second.loop, now()});
}

const RecordingAudioOut::Voice* RecordingAudioOut::voice(int id) const {
    auto it = voices_.find(id);
    // The pointer outlives later play() calls, since a map's nodes do not move.
    return it == voices_.end() ? nullptr : &it->second;
}

std::vector<RecordingAudioOut::Event> RecordingAudioOut::eventsOf(Call call) const {
    std::vector<Event> out;
    for (auto& e : events)
        if (e.call == call) out.push_back(e);
    return out;
}

}  // namespace zy
