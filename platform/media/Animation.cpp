/*
 * Advances the playing clip states each frame and writes their weighted mix to the scene. Slots
 * are made from the clip fields by syncStates, which play, playQueued, state and setTime run
 * before looking up a name. frameUpdate moves the times, then pose gathers the curves into sums_
 * per target and property and writes each total once. After that, finished states are switched off
 * and the queue may start the next clip.
 */
#include "platform/media/Animation.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AnimatedProperty.h"

namespace zy {

// Only adds slots and never removes them, so pointers from state() outlive changes to the clip
// fields. A name already present keeps its clip and is given another only if it has none.
void Animation::syncStates() {
    auto add = [&](const std::shared_ptr<AnimationClip>& c) {
        if (!c) return;
        if (Slot* s = slot(c->name)) {
            if (!s->state.clip) s->state.clip = c;
            return;
        }
        auto s = std::make_unique<Slot>();
        s->state.name = c->name;
        s->state.clip = c;
        slots_.push_back(std::move(s));
    };
    // The default clip goes first and so wins over a list entry of the same name.
    add(clip);
    for (auto& c : clips) add(c);
}

Animation::Slot* Animation::slot(std::string_view name) {
    for (auto& s : slots_)
        if (s->state.name == name) return s.get();
    return nullptr;
}

const Animation::Slot* Animation::slot(std::string_view name) const {
    for (auto& s : slots_)
        if (s->state.name == name) return s.get();
    return nullptr;
}

void Animation::wake() {
    for (size_t i = 0; i < clips.size(); ++i)
        if (!clips[i]) Log::error("Animation on '" + object().path() + "': clip " + std::to_string(i + 1) + " of the list is missing");
    syncStates();
}

void Animation::onEnabled() {
    if (autoPlayed_) return;
    autoPlayed_ = true;
    if (playAutomatically && clip) play();
}

bool Animation::play() {
    if (!clip) {
        Log::error("Animation on '" + object().path() + "' has no default clip to play");
        return false;
    }
    return play(clip->name);
}

bool Animation::play(std::string_view name) {
    syncStates();
    Slot* target = slot(name);
    if (!target || !target->state.clip) {
        Log::error("Animation on '" + object().path() + "' has no clip '" + std::string(name) + "'");
        return false;
    }
    // The name has been checked by now, so a failed play leaves running states alone. Queued names
    // stay queued. Because of the rewind to 0, a state with negative speed needs setTime after
    // play, or a once clip ends in the next frame.
    for (auto& s : slots_) {
        s->state.enabled = false;
        s->state.time = 0;
        s->timeSet = false;
    }
    target->state.enabled = true;
    // An explicit play also uses up the automatic start, which could otherwise restart the default
    // clip on first enabling.
    autoPlayed_ = true;
    pose(false);
    return true;
}

void Animation::playQueued(std::string_view name) {
    syncStates();
    if (!slot(name)) {
        Log::error("Animation on '" + object().path() + "' cannot queue unknown clip '" + std::string(name) + "'");
        return;
    }
    if (!isPlaying()) {
        play(name);
        return;
    }
    queue_.emplace_back(name);
}

bool Animation::isPlaying() const {
    return std::any_of(slots_.begin(), slots_.end(), [](auto& s) { return s->state.enabled; });
}

bool Animation::isPlaying(std::string_view name) const {
    const Slot* s = slot(name);
    return s && s->state.enabled;
}

void Animation::stop() {
    for (auto& s : slots_) {
        s->state.enabled = false;
        s->state.time = 0;
        s->timeSet = false;
    }
    queue_.clear();
}

float Animation::clipLength(std::string_view name) const {
    if (clip && clip->name == name) return clip->length;
    for (auto& c : clips)
        if (c && c->name == name) return c->length;
    return 0;
}

AnimationState* Animation::state(std::string_view name) {
    syncStates();
    Slot* s = slot(name);
    return s ? &s->state : nullptr;
}

void Animation::setTime(std::string_view name, float t) {
    syncStates();
    Slot* s = slot(name);
    if (!s) {
        Log::error("Animation on '" + object().path() + "' has no clip '" + std::string(name) + "' to set the time of");
        return;
    }
    s->state.time = t;
    s->timeSet = true;
}

void Animation::sample() { pose(true); }

void Animation::pose(bool includeTimeSet) {
    std::vector<Sum>& sums = sums_;
    sums.clear();
    for (auto& s : slots_) {
        const AnimationState& st = s->state;
        // Skipping weights that are not above 0 also keeps the division by x.weight below from
        // meeting zero.
        if (!(st.enabled || (includeTimeSet && s->timeSet)) || !st.clip || !(st.weight > 0)) continue;
        for (const Curve& c : st.clip->curves) {
            AnimatedProperty p = animatedPropertyOf(c.property);
            if (p == AnimatedProperty::Unknown || c.keys.empty()) continue;
            SceneObject* target = curveTarget(object(), c.path);
            if (!target) continue;
            float v = st.clip->evaluate(c, st.time);
            // Values 10 and 20 at weights 1 and 3 add up to weighted 70 and weight 4, which the
            // loop below turns into 17.5.
            auto it = std::find_if(sums.begin(), sums.end(),
                                   [&](const Sum& x) { return x.target == target && x.property == p; });
            if (it == sums.end())
                sums.push_back({target, p, v * st.weight, st.weight});
            else
                it->weighted += v * st.weight, it->weight += st.weight;
        }
    }
    for (const Sum& x : sums) {
        float value = x.weighted / x.weight;
        float current = 0;
        // With weight 0.25 and value 10, weighted is 2.5; a current value of 2 keeps 0.75 of
        // itself, giving 1.5 + 2.5 = 4.
        if (x.weight < 1 && readProperty(*x.target, x.property, current)) value = current * (1 - x.weight) + x.weighted;
        writeProperty(*x.target, x.property, value);
    }
}

void Animation::frameUpdate() {
    float dt = runtime().clock().deltaTime();
    std::vector<Slot*>& ended = ended_;
    ended.clear();
    bool any = false;
    for (auto& s : slots_) {
        AnimationState& st = s->state;
        if (!st.enabled || !st.clip) continue;
        any = true;
        st.time += dt * st.speed;
        if (!st.clip->endsAtLength()) continue;
        if (st.speed >= 0 && st.time >= st.clip->length) {
            st.time = st.clip->length;
            ended.push_back(s.get());
        } else if (st.speed < 0 && st.time <= 0) {
            st.time = 0;
            ended.push_back(s.get());
        }
    }
    // Ended states are posed once more at exactly their end before being disabled, since
    // pose(false) skips disabled ones.
    if (any) pose(false);
    for (Slot* s : ended) {
        s->state.enabled = false;
        s->state.time = 0;
    }
    // A loop, because play can fail for a name whose state has no clip, and the next name then
    // gets its turn.
    while (!isPlaying() && !queue_.empty()) {
        std::string next = std::move(queue_.front());
        queue_.pop_front();
        play(next);
    }
}

ZY_REGISTER(Animation, field("clips", &Animation::clips), field("clip", &Animation::clip),
            field("playAutomatically", &Animation::playAutomatically), op("Play", &Animation::playDefault),
            op("PlayClip", &Animation::playClip))

}  // namespace zy
