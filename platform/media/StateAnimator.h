#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/media/AnimationClip.h"

namespace zy {

struct AnimatorStateEntry {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // none: the state poses nothing and never ends
    std::string next;  // where a once clip goes when it ends; empty = hold its last pose
};

template <>
struct RecordFields<AnimatorStateEntry> {
    static auto fields() {
        return std::make_tuple(recordField("name", &AnimatorStateEntry::name),
                               recordField("clip", &AnimatorStateEntry::clip),
                               recordField("next", &AnimatorStateEntry::next));
    }
};

// One named state at a time, each playing its clip on scaled time; a once clip may hand over to the
// state named in next. Starts in defaultState (the first state when that is empty) when first enabled.
class StateAnimator : public Component {
public:
    std::vector<AnimatorStateEntry> states;
    std::string defaultState;

    // Restarts the state at time 0, posing at once; an unknown state changes nothing (one warning).
    void play(std::string_view stateName);
    const std::string& currentState() const { return current_; }
    // Seconds in the current state; stops at the clip's length once a once clip holds its last pose.
    float stateTime() const { return time_; }
    bool hasState(std::string_view name) const { return find(name) != nullptr; }

    // Designer operation "Play".
    void playState(const std::string& name) { play(name); }

    void onEnabled() override;
    void frameUpdate() override;

private:
    const AnimatorStateEntry* find(std::string_view name) const;

    std::string current_;
    float time_ = 0;
    bool holding_ = false;
    bool begun_ = false;
};

}  // namespace zy
