/*
 * Turns the stored pace into a countdown rate and a record key.
 */
#include "shell/PlayPace.h"

#include "platform/services/Prefs.h"

namespace zy {

PlayPace storedPlayPace(const Prefs& prefs) {
    const float v = prefs.getFloat(kPlayPaceKey, 0);
    // Exact comparison works because small whole numbers are stored in a float without rounding.
    if (v == 1) return PlayPace::HalfSpeed;
    if (v == 2) return PlayPace::NoTimer;
    return PlayPace::Normal;
}

float clockRate(PlayPace pace) {
    switch (pace) {
        case PlayPace::HalfSpeed: return 0.5f;
        case PlayPace::NoTimer: return 0;
        case PlayPace::Normal: break;
    }
    return 1;
}

std::string highScoreKey(const std::string& scene, PlayPace pace) {
    // HalfSpeed and NoTimer share one record per scene.
    return scene + (pace == PlayPace::Normal ? "HighScore" : "RelaxedHighScore");
}

}  // namespace zy
