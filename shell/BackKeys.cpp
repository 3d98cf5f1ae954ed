#include "shell/BackKeys.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/App.h"
#include "platform/ui/Input.h"

namespace zy {

void BackKeyQuit::frameUpdate() {
    Runtime& rt = runtime();
    if (rt.use<Input>().keyUp(Input::kEscape)) rt.use<App>().quit();
}

ZY_REGISTER(backButton)
ZY_REGISTER(HandlingBack)

}  // namespace zy
