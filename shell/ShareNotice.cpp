/*
 * Shows its object and hides it again once enough unscaled time has passed since Show() stamped
 * the clock. Open() reveals the file and hides the notice early.
 */
#include "shell/ShareNotice.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Share.h"

namespace zy {

void ShareNotice::Show() {
    // Each call restarts the count: shown at 10 s and again at 12 s, with seconds at 4, it hides
    // at 16 s.
    shownAt_ = runtime().clock().unscaledTime();
    object().setActive(true);
}

void ShareNotice::Open() {
    runtime().use<Share>().reveal(fileName);
    Hide();
}

void ShareNotice::Hide() { object().setActive(false); }

void ShareNotice::frameUpdate() {
    if (runtime().clock().unscaledTime() - shownAt_ >= seconds) Hide();
}

void showShareNotice(SceneObject* object) {
    if (!object) return;
    if (ShareNotice* n = object->get<ShareNotice>()) n->Show();
}

ZY_REGISTER(ShareNotice, field("seconds", &ShareNotice::seconds), field("fileName", &ShareNotice::fileName),
            op("Show", &ShareNotice::Show), op("Open", &ShareNotice::Open), op("Hide", &ShareNotice::Hide))

}  // namespace zy
