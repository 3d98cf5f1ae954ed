/*
 * Writes the chosen pace to the preferences and marks the matching option. The marks are drawn
 * from the stored value, not from the argument, so they show what a game will read at its start.
 */
#include "shell/PaceSettings.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "shell/PlayPace.h"

namespace zy {

void PaceSettings::startUp() { Refresh(); }

void PaceSettings::SetPace(int32_t pace) {
    // A value outside 0 to 2, such as 3, is logged and neither stored nor marked.
    if (pace < static_cast<int32_t>(PlayPace::Normal) || pace > static_cast<int32_t>(PlayPace::NoTimer)) {
        Log::error("PaceSettings on '" + object().path() + "': no pace " + std::to_string(pace) + "; the choice stays");
        return;
    }
    runtime().use<Prefs>().setFloat(kPlayPaceKey, static_cast<float>(pace));
    Refresh();
}

void PaceSettings::Refresh() {
    const size_t chosen = static_cast<size_t>(storedPlayPace(runtime().use<Prefs>()));
    for (size_t i = 0; i < options.size(); ++i) {
        SceneObject* option = options[i].get();
        // An empty entry is skipped but keeps its place, because the index is compared with the
        // pace's number.
        if (!option) continue;
        if (SceneObject* mark = option->findChild("Mark")) mark->setActive(i == chosen);
    }
}

void PaceSettings::Show() {
    // The marks are set before the panel appears, so it opens with the current choice.
    Refresh();
    object().setActive(true);
}

void PaceSettings::Hide() { object().setActive(false); }

ZY_REGISTER(PaceSettings, field("options", &PaceSettings::options), op("SetPace", &PaceSettings::SetPace),
            op("Refresh", &PaceSettings::Refresh), op("Show", &PaceSettings::Show), op("Hide", &PaceSettings::Hide))

}  // namespace zy
