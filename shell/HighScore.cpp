/*
 * Fills a label once, at start-up, with a stored record, or with 0 when there is none.
 */
#include "shell/HighScore.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/NumberText.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Text.h"

namespace zy {

void HighScore::startUp() {
    // The key is the one highScoreKey builds for normal pace, so relaxed records do not appear
    // here.
    if (Text* t = hs.get()) t->text = formatNumber(runtime().use<Prefs>().getFloat("LX_GameVerticalHighScore", 0));
}

ZY_REGISTER(HighScore, lookup("HighScore", &HighScore::hs))

}  // namespace zy
