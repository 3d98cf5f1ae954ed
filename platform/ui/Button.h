#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/ui/Listeners.h"
#include "platform/ui/Selectable.h"

namespace zy {

// A clickable control: runtime listeners first, in the order added, then the scene's bindings.
class Button : public Selectable {
public:
    std::vector<Binding> onClick;
    // What a click on the button does while it is not interactable (a locked level says why).
    std::vector<Binding> onLockedClick;

    // Returns an id for removeListener.
    int addListener(std::function<void()> fn);
    void removeListener(int id);
    // Runtime listeners only; the scene's bindings stay.
    void removeAllListeners() { listeners_.clear(); }

    // Does nothing unless interactable, enabled and active. Listeners may destroy or disable anything,
    // this button included.
    void click();
    // A click that found the button not interactable: runs onLockedClick, if active and enabled.
    void lockedClick();

private:
    ListenerList<std::function<void()>> listeners_;
};

}  // namespace zy
