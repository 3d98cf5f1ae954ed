// 學習紀錄's table lands where the player keeps documents, named in a notice.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(AppReviewExport, TheTableIsAFileInTheDocumentsFolderNamedInANoticeAndNeverOverwritten) {
    // The last argument 0 keeps a driver already set in the environment; only an unset one becomes
    // dummy.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string pattern = (fs::temp_directory_path() / "ziyou-export-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the string itself, so the path is read from pattern after
    // this call, not before.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path documents = dir / "home" / "Dokumente";
    fs::create_directories(documents);
    fs::create_directories(dir / "config");
    // $HOME is written as plain text here; whoever reads the file has to expand it, to the HOME
    // set below.
    std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // Both variables must be replaced before runApp looks for the documents folder, or the export
    // would land in the real home of whoever runs the test.
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);

    Options options;
    options.headless = true;
    options.noAds = true;
    options.contentDir = ZIYOU_CONTENT_DIR;
    options.prefsFile = (dir / "prefs.sqlite3").string();
    options.logFile = (dir / "ziyou.log").string();
    options.scene = "LX_Progress";
    options.scriptFile = (dir / "export.zys").string();
    {
        // The inner block ends this handle on the store before runApp opens the same file.
        auto prefs = SqlitePrefs::open(options.prefsFile);
        ASSERT_NE(prefs, nullptr);
        LearnItem item;
        item.id = "0123456789abcdef";
        item.mode = "pairs";
        item.level = "LX_GameTextText";
        item.front = "人";
        item.back = "rén";
        item.reps = 1;
        // Two decimals are exported, so this value must appear as 2.31 in the row checked below.
        item.stability = 2.3065;
        item.lastReview = item.firstSeen = 1767000000;
        // Two days in seconds: 1767000000 + 172800 = 1767172800.
        item.due = item.lastReview + 2 * 86400;
        LearnReview r;
        r.itemId = item.id;
        r.time = item.lastReview;
        r.right = true;
        ASSERT_TRUE(prefs->saveItem(item, &r));
    }
    std::ofstream(options.scriptFile) << "frames 2\n"
                                         "expect-text Canvas/Stats/Seen/Number \"1\"\n"
                                         "click Canvas/Buttons/Export\n"
                                         "click Canvas/Buttons/Export\n";
    EXPECT_EQ(runApp(options), 0);
    // The log is read back below, so it is closed first and nothing is left in a buffer.
    Log::closeFile();

    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(documents)) files.push_back(e.path());
    // A space sorts before a dot, so "… (2).csv" comes before "….csv": files[0] is the second
    // export and files[1] the first.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u) << "the second export is a second file";
    const std::string name = files[1].filename().string();
    EXPECT_EQ(name.rfind("ziyou-學習紀錄-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".csv");
    EXPECT_NE(files[0].filename().string().find(" (2).csv"), std::string::npos) << files[0];
    const std::string csv = readAll(files[1]);
    // The three bytes are the UTF-8 byte order mark. The last escape ends at BF because i is no
    // hex digit.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFid,mode,topic,", 0), 0u) << csv;
    EXPECT_NE(csv.find("0123456789abcdef,pairs,字和拼音,LX_GameTextText,人,rén,1,0,2.31,"), std::string::npos) << csv;
    const std::string log = readAll(options.logFile);
    EXPECT_NE(log.find("notice for the player: 已匯出：" + files[1].string()), std::string::npos) << log;

    // With an error code, a failed cleanup does not throw and cannot fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace zy
