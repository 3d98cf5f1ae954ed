/*
 * Plays one state at a time by posing its clip each frame. play selects the state and frameUpdate
 * advances it. When a once clip ends, its last pose holds, or next starts another state.
 */
#include "platform/media/StateAnimator.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace zy {

const AnimatorStateEntry* StateAnimator::find(std::string_view name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void StateAnimator::onEnabled() {
    if (begun_) return;
    begun_ = true;
    if (!defaultState.empty())
        play(defaultState);
    else if (!states.empty())
        play(states.front().name);
}

void StateAnimator::play(std::string_view stateName) {
    const AnimatorStateEntry* s = find(stateName);
    // An unknown name leaves the current state running.
    if (!s) {
        Log::warning("StateAnimator on '" + object().path() + "' has no state '" + std::string(stateName) + "'");
        return;
    }
    begun_ = true;
    // Stored by name, since a pointer into states could dangle once the vector changes.
    current_ = s->name;
    time_ = 0;
    holding_ = false;
    if (s->clip) s->clip->apply(object(), 0);
}

void StateAnimator::frameUpdate() {
    const AnimatorStateEntry* s = current_.empty() ? nullptr : find(current_);
    if (!s || holding_) return;
    time_ += runtime().clock().deltaTime();
    // Without a clip the state never ends, so next is not followed.
    if (!s->clip) return;
    const AnimationClip& clip = *s->clip;
    if (!clip.endsAtLength() || time_ < clip.length) {
        clip.apply(object(), time_);
        return;
    }
    time_ = clip.length;
    clip.apply(object(), time_);
    // Set before the hand-over, because play clears it; an unknown next leaves the pose held.
    holding_ = true;
    // At most one hand-over per frame, so zero-length states naming each other cannot spin.
    if (!s->next.empty()) play(std::string(s->next));
}

ZY_REGISTER(StateAnimator, field("states", &StateAnimator::states), field("defaultState", &StateAnimator::defaultState),
            op("Play", &StateAnimator::playState))

}  // namespace zy
