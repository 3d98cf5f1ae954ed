/*
 * Fills the category beside the component from a bank file as the object wakes. A missing
 * category, a refused name or an unreadable file is logged and ends the work before the category
 * is touched; otherwise the text goes to Category::LoadXml, and the warnings and errors logged
 * meanwhile are counted.
 */
#include "quiz/BrainBankFile.h"

#include <filesystem>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/services/ResourcePath.h"
#include "platform/services/Resources.h"
#include "quiz/Category.h"
#include "quiz/bank/Bank.h"

namespace zy {

void BrainBankFile::wake() {
    const std::string me = "BrainBankFile on '" + object().path() + "': ";
    Category* category = get<Category>();
    if (!category) {
        Log::error(me + "there is no Category on this object to fill from '" + bankFile + "'");
        return;
    }
    if (!isSafeResourceName(bankFile)) {
        Log::error(me + "bank file name '" + bankFile + "' refused: it must be a relative path inside the content folder");
        return;
    }
    std::string why;
    std::optional<std::string> read = readBankFile(runtime().use<Resources>().root(), bankFile, &why);
    if (!read) {
        Log::error(me + "cannot read the bank file '" + bankFile + "': " + why);
        return;
    }
    const std::string& text = *read;
    // The loader's own messages name records and lines but not the file; one more line names it.
    int problems = 0;
    // Counts through a reference to a local, so the sink has to be removed before this method
    // returns.
    int sink = Log::addSink([&problems](LogLevel level, std::string_view) {
        if (level != LogLevel::Info) ++problems;
    });
    try {
        category->LoadXml(text);
    } catch (const std::exception& e) {
        // Logged while the sink is still in place, so a bank that throws counts at least one
        // problem and gets the closing line below.
        Log::error(me + "the bank file '" + bankFile + "' cannot be loaded: " + e.what());
    }
    Log::removeSink(sink);
    if (problems > 0)
        Log::error(me + "the bank file '" + bankFile + "' of category '" + category->categoryName + "' has " +
                   std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " (above)");
}

ZY_REGISTER(BrainBankFile, field("bankFile", &BrainBankFile::bankFile))

}  // namespace zy
