/*
 * Writes the picked number to the preferences and then sets the marks from what is stored, so that
 * the panel shows the preference and not the press. Choose ends in Refresh, and Refresh on its own
 * stores nothing.
 */
#include "shell/ChoiceSetting.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"

namespace zy {

void ChoiceSetting::Choose(int32_t index) {
    // Checked against `values`, not `options`: an option without a value has nothing to store.
    if (key.empty() || index < 0 || static_cast<size_t>(index) >= values.size()) {
        Log::error("ChoiceSetting on '" + object().path() + "': no choice " + std::to_string(index) +
                   (key.empty() ? " (no key)" : "") + "; the setting stays");
        return;
    }
    runtime().use<Prefs>().setFloat(key, static_cast<float>(values[static_cast<size_t>(index)]));
    Refresh();
}

void ChoiceSetting::Refresh() {
    const float stored = key.empty() ? static_cast<float>(defaultValue) : runtime().use<Prefs>().getFloat(key, static_cast<float>(defaultValue));
    // A stored value no option has (from a later version, say) marks the default.
    bool known = false;
    // Compared as floats, the form the preference is kept in. With values 0, 2, 5, a default of 2
    // and 7 stored, nothing matches and the option for 2 gets the mark.
    for (int32_t v : values) known = known || static_cast<float>(v) == stored;
    const float shown = known ? stored : static_cast<float>(defaultValue);
    for (size_t i = 0; i < options.size(); ++i) {
        SceneObject* option = options[i].get();
        if (!option) continue;
        const bool chosen = i < values.size() && static_cast<float>(values[i]) == shown;
        if (SceneObject* mark = option->findChild("Mark")) mark->setActive(chosen);
    }
}

ZY_REGISTER(ChoiceSetting, field("key", &ChoiceSetting::key), field("options", &ChoiceSetting::options),
            field("values", &ChoiceSetting::values), field("defaultValue", &ChoiceSetting::defaultValue),
            op("Choose", &ChoiceSetting::Choose), op("Refresh", &ChoiceSetting::Refresh))

}  // namespace zy
