#include "shell/MusicKeeper.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"

namespace zy {

void MusicKeeper::wake() {
    if (instanceTime > 0) return;
    SceneObject& own = object();
    // Any other music counts, whichever mode's keeper it carries or none; one already leaving does
    // not, so two music objects waking in one scene leave one playing rather than none.
    for (SceneObject* o : world().findAllWithTag(musicTag)) {
        if (o == &own || o->destroyPending()) continue;
        // Silenced now rather than heard over the kept music until the end of the frame.
        for (AudioPlayer* p : own.getAll<AudioPlayer>()) p->setEnabled(false);
        world().destroy(&own);
        return;
    }
}

void MusicKeeper::startUp() {
    if (!object().destroyPending()) object().keepAcrossLoads();
}

#define ZY_MUSIC_DECLS(C) field("musicTag", &C::musicTag)

ZY_REGISTER(DuoGlobalMusic, ZY_MUSIC_DECLS(DuoGlobalMusic))
ZY_REGISTER(JumbleGlobalMusic, ZY_MUSIC_DECLS(JumbleGlobalMusic))
ZY_REGISTER(BrainGlobalMusic, ZY_MUSIC_DECLS(BrainGlobalMusic))

}  // namespace zy
