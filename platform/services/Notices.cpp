/*
 * Logs each notice before the concrete class displays it, and turns a save failure into a
 * translated notice.
 */
#include "platform/services/Catalogue.h"
#include "platform/services/Notices.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"

namespace zy {

std::shared_ptr<Notices> Notices::makeDefault() { return std::make_shared<RecordingNotices>(); }

Notices::~Notices() = default;

void Notices::show(const std::string& text) {
    Log::info("notice for the player: " + text);
    display(text);
}

void noticeWhenProgressIsNotSaved(Runtime& runtime) {
    // The handler may run within this very call, when the store has already reported a failure.
    runtime.use<Prefs>().onCannotSave(
        [&runtime](const std::string&) { runtime.use<Notices>().show(runtime.use<Catalogue>().tr(kProgressNotSavedNotice)); });
}

}  // namespace zy
