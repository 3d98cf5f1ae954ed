/*
 * Deactivates its own object; the controller's clock waits while its start panel is active.
 */
#include "scramble/JumbleStartPanel.h"

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

namespace zy {

void JumbleStartPanel::Close() { object().setActive(false); }

ZY_REGISTER(JumbleStartPanel, op("Close", &JumbleStartPanel::Close))

}  // namespace zy
