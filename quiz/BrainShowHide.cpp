/*
 * Sets the component's own object active or inactive, with both operations registered by name for
 * scenes to call.
 */
#include "quiz/BrainShowHide.h"

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

namespace zy {

void BrainShowHide::Show() { object().setActive(true); }

void BrainShowHide::Hide() { object().setActive(false); }

ZY_REGISTER(BrainShowHide, op("Show", &BrainShowHide::Show), op("Hide", &BrainShowHide::Hide))

}  // namespace zy
