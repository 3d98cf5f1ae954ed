// A scripted learner for the daily review: 30 days (or --days N) of one level a day and one
// 今日複習 round a day, each answer right with probability --recall (0.7). The items are the
// game's own (read from the level scenes under --content), the store a real preference file
// (--prefs), and the clock ends today, so that the game opened on that file shows the month.
// Prints the items due each day before and after the round.
//   review_learner --prefs /tmp/learner.sqlite3 [--days 30] [--recall 0.7] [--seed 1]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/backends/sqlite/SqlitePrefs.h"
#include "shell/review/Learning.h"

using namespace zy;
namespace fs = std::filesystem;

namespace {

struct Level {
    std::string scene;
    std::vector<LearnItem> items;
};

// The pairs, pictures and words each level scene lists, in file order.
std::vector<Level> readLevels(const fs::path& content) {
    std::vector<Level> levels;
    const std::regex pair(R"(firstText: ([^,}]+), secondText: ([^,}]+)\})");
    const std::regex picture(R"(^\s+- Images/(\S+)\s*$)");
    const std::regex word(R"(\{word: ([^,}]+)(?:, textHint: ([^,}]+))?(?:, imageHint: Images/([^,}]+))?)");
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(content / "scenes"))
        if (e.path().filename().string().rfind("LX_Game", 0) == 0) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        Level level;
        level.scene = f.filename().string().substr(0, f.filename().string().find('.'));
        std::ifstream in(f);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            LearnItem item;
            item.level = level.scene;
            if (std::regex_search(line, m, pair)) {
                item.mode = kModePairs, item.front = m[1], item.back = m[2];
            } else if (std::regex_search(line, m, picture)) {
                item.mode = kModePictures, item.front = m[1];
            } else if (std::regex_search(line, m, word)) {
                item.mode = kModeWords, item.front = m[1], item.extra = std::string(m[2]) + "\n" + std::string(m[3]);
            } else {
                continue;
            }
            level.items.push_back(item);
        }
        if (!level.items.empty()) levels.push_back(std::move(level));
    }
    // A learner who goes round the modes: a picture level, a text level, a word level, ...
    auto byMode = [](const Level& l) { return l.items.front().mode; };
    auto number = [](const std::string& scene) {
        size_t at = scene.find_first_of("0123456789");
        return at == std::string::npos ? 1 : std::atoi(scene.c_str() + at);
    };
    std::stable_sort(levels.begin(), levels.end(), [&](const Level& a, const Level& b) {
        int na = number(a.scene), nb = number(b.scene);
        if (na != nb) return na < nb;
        return byMode(a) < byMode(b);
    });
    return levels;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path prefsFile = fs::temp_directory_path() / "ziyou-learner.sqlite3";
    fs::path content = ZIYOU_CONTENT_DIR;
    int days = 30;
    double recall = 0.7;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--prefs") prefsFile = argv[i + 1];
        else if (a == "--content") content = argv[i + 1];
        else if (a == "--days") days = std::atoi(argv[i + 1]);
        else if (a == "--recall") recall = std::atof(argv[i + 1]);
        else if (a == "--seed") seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    fs::remove(prefsFile);
    auto prefs = SqlitePrefs::open(prefsFile);
    if (!prefs) return 1;
    std::vector<Level> levels = readLevels(content);
    if (levels.empty()) {
        std::fprintf(stderr, "no levels under %s\n", content.c_str());
        return 1;
    }
    Learning learning(*prefs);
    std::mt19937 chance(seed);
    std::bernoulli_distribution knows(recall);
    std::uniform_real_distribution<float> thinking(1.5f, 9.0f);

    // Day d of the run is `days - 1 - d` days before today, played at five in the afternoon.
    const int64_t today = Learning::wallClock();
    int64_t now = 0;
    learning.setClock([&now] { return now; });
    std::printf("day  level               met  due-before  round  due-after\n");
    for (int d = 0; d < days; ++d) {
        now = today - int64_t{days - 1 - d} * 86400;
        // One level a day, the next one each day; every item of it answered once, some twice.
        const Level& level = levels[static_cast<size_t>(d) % levels.size()];
        size_t met = 0;
        for (const LearnItem& item : level.items) {
            now += 4;
            bool right = knows(chance);
            learning.answer(item, right, thinking(chance), PlayPace::Normal);
            if (!right) learning.answer(item, true, thinking(chance), PlayPace::Normal);
            ++met;
        }
        now += 600;
        const int32_t before = learning.dueCount();
        ReviewRoundPlan plan = learning.planRound(6);
        for (auto* list : {&plan.pairs, &plan.pictures, &plan.words, &plan.questions})
            for (size_t i : *list) {
                now += 5;
                LearnItem item = learning.items()[i];
                learning.answer(item, knows(chance), thinking(chance), PlayPace::Normal);
            }
        std::printf("%3d  %-18s %4zu  %10d  %5zu  %9d\n", d + 1, level.scene.c_str(), met, before, plan.size(),
                    learning.dueCount());
    }
    std::printf("items %zu, answers %zu, streak %d days; written to %s\n", learning.items().size(),
                learning.reviews().size(), learning.streak(), prefsFile.c_str());
    return 0;
}
