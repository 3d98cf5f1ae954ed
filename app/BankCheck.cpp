// `ziyou check` also checks the question banks in content/banks. The checker lives with the game's
// bank code, which may not see the scene checker, so the two meet here.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/backends/scene/SceneCheck.h"
#include "platform/services/Resources.h"
#include "quiz/bank/BankCheck.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

void checkBanks(const fs::path& contentRoot, std::vector<Problem>& problems) {
    std::error_code ec;
    fs::path folder = contentRoot / "banks";
    if (!fs::is_directory(folder, ec)) return;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".xml") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    Resources resources(contentRoot);
    for (const fs::path& file : files) {
        std::string shown = (contentRoot.filename() / "banks" / file.filename()).generic_string();
        // One bank that breaks the reader costs its own check only.
        try {
            std::ifstream in(file, std::ios::binary);
            std::string text(std::istreambuf_iterator<char>(in), {});
            if (!in && !in.eof()) {
                problems.push_back({shown, 0, "", "cannot read the file"});
                continue;
            }
            for (BankProblem& p : checkBank(text, resources))
                problems.push_back({shown, static_cast<int>(p.line), "", std::move(p.message)});
        } catch (const std::exception& e) {
            problems.push_back({shown, 0, "", std::string("cannot be checked: ") + e.what()});
        }
    }
}

[[maybe_unused]] const bool registered = (addContentChecker(checkBanks), true);

}  // namespace
}  // namespace zy
