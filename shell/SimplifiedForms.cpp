/*
 * Registers the component with its list, so a scene can set it.
 */
#include "shell/SimplifiedForms.h"

#include "platform/core/Registry.h"

namespace zy {

ZY_REGISTER(SimplifiedForms, field("fields", &SimplifiedForms::fields))

}  // namespace zy
