#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace zy {

// A ring around the control that keys and gamepads act on, on menus and panels alike: it follows
// the UI selection while the focus is shown (a pointer press hides it) and covers the control with
// `margin` to spare. Its object is a direct child of a full-screen canvas, drawn after the panels.
class FocusRing : public Component {
public:
    float margin = 10;
    // A board's own cursor: while it shows, the ring keeps out of its way.
    Ref<SceneObject> boardCursor;

    void startUp() override;
    void lateUpdate();
    void frameUpdate() override { lateUpdate(); }

private:
    void show(bool on);
};

}  // namespace zy
