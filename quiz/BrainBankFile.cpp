/*
 * Reads a question bank from the content folder at wake-up and feeds its text to the Category on
 * the same object. The name is checked twice before a file is opened, first as a string and then
 * as a resolved path under the resource root. Failures are logged with the object's path and the
 * bank's name, and a last line sums up what the loader complained about.
 */
#include "quiz/BrainBankFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/services/ResourcePath.h"
#include "platform/services/Resources.h"
#include "quiz/Category.h"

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
    const std::filesystem::path& root = runtime().use<Resources>().root();
    std::optional<std::filesystem::path> file = resolveResource(root, bankFile);
    if (!file) {
        Log::error(me + "bank file '" + bankFile + "' refused: it leads outside " + root.string());
        return;
    }
    std::error_code ec;
    std::ifstream in;
    // The error_code overload reports a failed check by returning false instead of throwing; the
    // stream then stays closed and the test below reports it.
    if (std::filesystem::is_regular_file(*file, ec)) in.open(*file, std::ios::binary);
    std::string text;
    // A bank too big for memory is lost, not the game.
    try {
        if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        Log::error(me + "cannot read the bank file '" + bankFile + "' (" + file->string() + "): " + e.what());
        return;
    }
    // An empty file passes this test and reaches the category as empty text.
    if (!in.is_open() || in.bad()) {
        Log::error(me + "cannot read the bank file '" + bankFile + "' (" + file->string() + ")");
        return;
    }
    // The loader's own messages name records and lines but not the file; one more line names it.
    int problems = 0;
    // The sink refers to a local counter, so it has to be removed before wake returns; catching
    // the loader's exception lets that happen.
    int sink = Log::addSink([&problems](LogLevel level, std::string_view) {
        if (level != LogLevel::Info) ++problems;
    });
    try {
        category->LoadXml(text);
    } catch (const std::exception& e) {
        Log::error(me + "the bank file '" + bankFile + "' cannot be loaded: " + e.what());
    }
    // An exception logged above still counts as a problem; the summary below comes after the
    // removal and does not.
    Log::removeSink(sink);
    if (problems > 0)
        Log::error(me + "the bank file '" + bankFile + "' of category '" + category->categoryName + "' has " +
                   std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " (above)");
}

ZY_REGISTER(BrainBankFile, field("bankFile", &BrainBankFile::bankFile))

}  // namespace zy
