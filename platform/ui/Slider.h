#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/ui/Listeners.h"
#include "platform/ui/Selectable.h"

namespace zy {

struct SliderAccess;

// A horizontal value control between minValue and maxValue. Shows its value by stretching fillRect's
// anchorMax.x and moving handleRect's anchors (both optional).
class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    // Bindings with `arg: value` receive the new value as a float.
    std::vector<Binding> onValueChanged;
    Ref<SceneObject> fillRect, handleRect;

    // Always within the bounds (and whole when wholeNumbers), even after the bounds change.
    float value() const;
    // Notifies listeners, then bindings, only when the constrained value differs from the current.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // 0..1 along the track.
    float normalizedValue() const;

    // Returns an id for removeListener.
    int addListener(std::function<void(float)> fn);
    void removeListener(int id);
    void removeAllListeners() { listeners_.clear(); }

    // The value under a world point along the slider's rect, left = minValue; only while usable.
    void dragTo(Vec2 worldPoint);
    // Keys and a gamepad, while the slider is selected: one step (1 of whole numbers, else a tenth
    // of the range) left or right; Enter takes the next step, from the last back to the first.
    void step(int direction);
    void stepAround();

    void onEnabled() override;
    void frameUpdate() override { refreshVisuals(); }

private:
    friend struct SliderAccess;
    float constrain(float v) const;
    void refreshVisuals();

    float value_ = 0;
    ListenerList<std::function<void(float)>> listeners_;
};

}  // namespace zy
