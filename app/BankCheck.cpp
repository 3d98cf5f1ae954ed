// `ziyou check` also checks the question banks in content/banks, and the bank files that the
// scenes' BrainBankFile components name. The checker lives with the game's bank code, which may not
// see the scene checker, so the two meet here.
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "platform/backends/scene/SceneCheck.h"
#include "platform/backends/scene/SceneDocs.h"
#include "platform/services/Resources.h"
#include "quiz/bank/Bank.h"
#include "quiz/bank/BankCheck.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
using namespace scenefile;

// Read as the game reads it: inside the content folder, a regular file, 8 MB at most.
void checkBankFile(const fs::path& contentRoot, const std::string& name, const std::string& shown, Resources& resources,
                   std::vector<Problem>& problems) {
    // One bank that breaks the reader costs its own check only.
    try {
        std::string why;
        std::optional<std::string> text = readBankFile(contentRoot, name, &why);
        if (!text) {
            problems.push_back({shown, 0, "", "cannot be read: " + why});
            return;
        }
        for (BankProblem& p : checkBank(*text, resources))
            problems.push_back({shown, static_cast<int>(p.line), "", std::move(p.message), p.warning});
    } catch (const std::exception& e) {
        problems.push_back({shown, 0, "", std::string("cannot be checked: ") + e.what()});
    }
}

struct BankFileField {
    std::string objectPath, file;
    int line = 0;                   // the component's
    const Entry* value = nullptr;  // null when the field is not set
};

void collectBankFiles(const ObjectPlan& o, const std::string& parent, std::vector<BankFileField>& out) {
    const std::string path = parent.empty() ? o.name : parent + "/" + o.name;
    for (const ComponentPlan& c : o.components) {
        if (c.key.substr(0, c.key.find('#')) != "BrainBankFile") continue;
        BankFileField f{path, c.file ? c.file->display : std::string(), c.line, nullptr};
        for (const auto& [field, entry] : c.fields)
            if (field == "bankFile") f.value = &entry;
        out.push_back(std::move(f));
    }
    for (const ObjectPlan& child : o.children) collectBankFiles(child, path, out);
}

void checkBanks(const fs::path& contentRoot, std::vector<Problem>& problems) {
    std::error_code ec;
    Resources resources(contentRoot);
    const fs::path folder = contentRoot / "banks";
    std::set<std::string> checked;
    if (fs::is_directory(folder, ec)) {
        std::vector<fs::path> files;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".xml") files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string name = "banks/" + file.filename().string();
            checked.insert(name);
            checkBankFile(contentRoot, name, (contentRoot.filename() / name).generic_string(), resources, problems);
        }
    }

    // The wheel's topics: a bank file that the game would refuse, or one outside content/banks.
    FileCache cache(contentRoot);
    SceneIndex index;
    index.refresh(cache);
    Problems ignored;  // the scene check reports them
    for (const SceneEntry& entry : index.entries()) {
        ScenePlan plan;
        Expander expander(cache, index, ignored);
        if (!expander.scene(entry, plan)) continue;
        std::vector<BankFileField> found;
        for (const ObjectPlan& o : plan.roots) collectBankFiles(o, "", found);
        for (const BankFileField& f : found) {
            const std::string file = f.value && f.value->file ? f.value->file->display : f.file.empty() ? entry.display : f.file;
            const int line = f.value ? f.value->value.line : f.line;
            const std::string name = f.value && f.value->value.kind == Value::Kind::String ? f.value->value.text : "";
            if (name.empty()) {
                problems.push_back({file, line, f.objectPath, "BrainBankFile.bankFile names no bank: the topic has no questions"});
                continue;
            }
            std::string why;
            if (!readBankFile(contentRoot, name, &why)) {
                problems.push_back({file, line, f.objectPath, "BrainBankFile.bankFile '" + name + "' cannot be used: " + why});
            } else if (checked.insert(name).second) {
                checkBankFile(contentRoot, name, (contentRoot.filename() / name).generic_string(), resources, problems);
            }
        }
    }
}

[[maybe_unused]] const bool registered = (addContentChecker(checkBanks), true);

}  // namespace
}  // namespace zy
