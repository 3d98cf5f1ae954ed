/*
 * Applies the stored pace to the scene once, at start-up: the normal pace hides the badge and
 * leaves everything else alone, a relaxed one labels it and hides the objects listed for that
 * pace.
 */
#include "shell/PaceBadge.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Text.h"
#include "shell/PlayPace.h"

namespace zy {

void PaceBadge::startUp() {
    const PlayPace pace = storedPlayPace(runtime().use<Prefs>());
    object().setActive(pace != PlayPace::Normal);
    if (pace == PlayPace::Normal) return;
    if (Text* t = label.get()) t->text = pace == PlayPace::HalfSpeed ? "放慢" : "不計時";
    // Only the width changes; the height is written back as it was.
    if (pace == PlayPace::NoTimer && noTimerWidth > 0) {
        Transform& r = object().transform();
        r.setSizeDelta({noTimerWidth, r.sizeDelta().y});
    }
    // Empty entries in the list are skipped.
    for (const Ref<SceneObject>& o : pace == PlayPace::HalfSpeed ? halfSpeedHides : noTimerHides)
        if (SceneObject* p = o.get()) p->setActive(false);
}

ZY_REGISTER(PaceBadge, field("halfSpeedHides", &PaceBadge::halfSpeedHides), field("noTimerHides", &PaceBadge::noTimerHides),
            field("label", &PaceBadge::label),
            field("noTimerWidth", &PaceBadge::noTimerWidth))

}  // namespace zy
