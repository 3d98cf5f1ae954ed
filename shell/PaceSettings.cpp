/*
 * Stores the player's choices in Prefs and shows them as marks on the panel. The setters write a
 * valid value and then call Refresh, which reads the marks back from Prefs, so the panel keeps no
 * copy of the choice that could drift from the stored one.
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
    // Accepts 0 to 2, the values of PlayPace; a wrong argument set in a scene is logged and
    // changes nothing.
    if (pace < static_cast<int32_t>(PlayPace::Normal) || pace > static_cast<int32_t>(PlayPace::NoTimer)) {
        Log::error("PaceSettings on '" + object().path() + "': no pace " + std::to_string(pace) + "; the choice stays");
        return;
    }
    runtime().use<Prefs>().setFloat(kPlayPaceKey, static_cast<float>(pace));
    Refresh();
}

void PaceSettings::SetHouseAds(int32_t on) {
    if (on != 0 && on != 1) {
        Log::error("PaceSettings on '" + object().path() + "': house ads are on (1) or off (0), not " + std::to_string(on) + "; the choice stays");
        return;
    }
    runtime().use<Prefs>().setFloat(kHouseAdsKey, static_cast<float>(on));
    Refresh();
}

namespace {
// The position in the list is the choice, so an empty entry is skipped but still counts.
void markChosen(const std::vector<Ref<SceneObject>>& choices, size_t chosen) {
    for (size_t i = 0; i < choices.size(); ++i) {
        SceneObject* option = choices[i].get();
        if (!option) continue;
        if (SceneObject* mark = option->findChild("Mark")) mark->setActive(i == chosen);
    }
}
}  // namespace

void PaceSettings::Refresh() {
    Prefs& prefs = runtime().use<Prefs>();
    markChosen(options, static_cast<size_t>(storedPlayPace(prefs)));
    // The options run on, off, the reverse of the stored numbers: 0 marks index 1, while 1 or
    // nothing stored marks index 0.
    markChosen(houseAdsOptions, prefs.getFloat(kHouseAdsKey, 1) == 0 ? 1 : 0);
}

void PaceSettings::Show() {
    Refresh();
    object().setActive(true);
}

void PaceSettings::Hide() { object().setActive(false); }

ZY_REGISTER(PaceSettings, field("options", &PaceSettings::options), field("houseAdsOptions", &PaceSettings::houseAdsOptions),
            op("SetPace", &PaceSettings::SetPace), op("SetHouseAds", &PaceSettings::SetHouseAds),
            op("Refresh", &PaceSettings::Refresh), op("Show", &PaceSettings::Show), op("Hide", &PaceSettings::Hide))

}  // namespace zy
