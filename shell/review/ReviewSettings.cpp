/*
 * Stores the player's choice of new items a day and marks the option that matches it. The mark
 * follows the number Learning reports, not the option pressed, so a refused choice leaves the
 * marks alone.
 */
#include "shell/review/ReviewSettings.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "shell/review/Learning.h"

namespace zy {

void ReviewSettings::startUp() { Refresh(); }

// Accepts 0 to 1000, both included; anything else is logged and not stored.
void ReviewSettings::SetNewPerDay(int32_t count) {
    if (count < 0 || count > 1000) {
        Log::error("ReviewSettings on '" + object().path() + "': " + std::to_string(count) +
                   " new items a day is out of range; the choice stays");
        return;
    }
    runtime().use<Prefs>().setFloat(kReviewNewPerDayKey, static_cast<float>(count));
    Refresh();
}

void ReviewSettings::Refresh() {
    const int32_t chosen = runtime().use<Learning>().newPerDay();
    for (size_t i = 0; i < options.size(); ++i) {
        SceneObject* option = options[i].get();
        if (!option) continue;
        // An option without a number at its index in values is never marked.
        if (SceneObject* mark = option->findChild("Mark")) mark->setActive(i < values.size() && values[i] == chosen);
    }
}

ZY_REGISTER(ReviewSettings, field("options", &ReviewSettings::options), field("values", &ReviewSettings::values),
            op("SetNewPerDay", &ReviewSettings::SetNewPerDay), op("Refresh", &ReviewSettings::Refresh))

}  // namespace zy
