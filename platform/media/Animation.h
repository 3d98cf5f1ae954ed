#pragma once
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/media/AnimatedProperty.h"
#include "platform/media/AnimationClip.h"

namespace zy {

struct AnimationState {
    std::string name;
    float time = 0;
    float speed = 1;
    bool enabled = false;
    // States posing the same property at once are averaged by weight; a total below 1 leaves part
    // of the value the property had. Weight 0 advances without posing.
    float weight = 1;
    std::shared_ptr<AnimationClip> clip;
};

// Plays clips on its object on scaled time (a time scale of 0 holds the pose). Clips are found by
// their name; there is one state per clip.
class Animation : public Component {
public:
    std::vector<std::shared_ptr<AnimationClip>> clips;
    std::shared_ptr<AnimationClip> clip;  // the default one; need not be in clips
    bool playAutomatically = true;

    // Stop every other state and start this one at time 0, posing at once. False (after a logged
    // error) when there is no such clip.
    bool play();
    bool play(std::string_view name);
    // Plays once nothing plays any more (at once when nothing plays now).
    void playQueued(std::string_view name);
    bool isPlaying() const;
    bool isPlaying(std::string_view name) const;
    // Every state stops and rewinds, the queue empties; the pose stays as it is.
    void stop();
    float clipLength(std::string_view name) const;
    AnimationState* state(std::string_view name);
    // Also marks the state for sample(), playing or not.
    void setTime(std::string_view name, float t);
    // Poses every playing state and every state given a time by setTime since the last play or stop.
    void sample();
    const AnimationClip* defaultClip() const { return clip.get(); }

    // Designer operations "Play" and "PlayClip".
    void playDefault() { play(); }
    void playClip(const std::string& name) { play(name); }

    void wake() override;
    void onEnabled() override;
    void frameUpdate() override;

private:
    struct Slot {
        AnimationState state;
        bool timeSet = false;
    };
    Slot* slot(std::string_view name);
    const Slot* slot(std::string_view name) const;
    void syncStates();
    void pose(bool includeTimeSet);

    // Stable addresses: state() hands out pointers.
    std::vector<std::unique_ptr<Slot>> slots_;
    std::deque<std::string> queue_;
    bool autoPlayed_ = false;
    // Kept between frames so that a steady frame allocates nothing.
    struct Sum {
        SceneObject* target;
        AnimatedProperty property;
        float weighted, weight;
    };
    std::vector<Sum> sums_;
    std::vector<Slot*> ended_;
};

}  // namespace zy
