/*
 * Records the language picked on the settings panel, switches the catalogue to it and reloads the
 * scene. SetLanguage sets no marks itself: startUp does that through Refresh once the scene is
 * loaded again. Option i stands for Catalogue::kLanguages[i], so the two lists have to keep the
 * same order.
 */
#include "shell/LanguageSettings.h"

#include <iterator>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/services/Catalogue.h"
#include "platform/services/Prefs.h"

namespace zy {

void LanguageSettings::startUp() { Refresh(); }

void LanguageSettings::SetLanguage(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(Catalogue::kLanguages))) {
        Log::error("LanguageSettings on '" + object().path() + "': no language " + std::to_string(index) +
                   "; the choice stays");
        return;
    }
    const std::string_view language = Catalogue::kLanguages[index];
    // Stored before the comparison, so that picking the language already in use still records it;
    // only the switch and the reload are skipped.
    runtime().use<Prefs>().setFloat(Catalogue::kPrefKey, Catalogue::prefValue(language));
    Catalogue& cat = runtime().use<Catalogue>();
    if (cat.language() == language) return;
    cat.setLanguage(language);
    // Every label of the scene, the code's and the templates', comes back in the new language.
    world().loadScene(world().activeSceneName());
}

void LanguageSettings::Refresh() {
    const std::string& current = runtime().use<Catalogue>().language();
    // Stops at the shorter list; options beyond the last language are left as they are.
    for (size_t i = 0; i < options.size() && i < std::size(Catalogue::kLanguages); ++i) {
        SceneObject* option = options[i].get();
        if (!option) continue;
        if (SceneObject* mark = option->findChild("Mark")) mark->setActive(Catalogue::kLanguages[i] == current);
    }
}

ZY_REGISTER(LanguageSettings, field("options", &LanguageSettings::options),
            op("SetLanguage", &LanguageSettings::SetLanguage), op("Refresh", &LanguageSettings::Refresh))

}  // namespace zy
