// Learning records in each preference store: what is stored comes back, a file from before them
// gains them, and a store that cannot save shows them and says so once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/backends/web/WebPrefs.h"
#include "platform/core/Log.h"
#include "tests/file_modes.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// A fresh folder for a test, removed with all it holds when the test leaves the scope, also by a
// failed assertion or a skip.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "ziyou-learning-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the buffer, so path can only be taken
        // from pattern afterwards.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    // A test may have made the folder and file read-only. The folder is opened up first, because
    // its entries can't be changed or deleted without that. The error codes keep an exception from
    // leaving the destructor.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms(0755), ec);
        for (auto& e : fs::directory_iterator(path, ec)) fs::permissions(e.path(), fs::perms(0644), ec);
        fs::remove_all(path, ec);
    }
};

// Reads the first column of each row over a connection of its own, so a test sees what is in the
// file and not what the store remembers. It opens read-only and so creates nothing. A statement
// that does not compile gives an empty list, just as no rows do.
std::vector<std::string> query(const fs::path& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The text belongs to the statement and is gone at the next step, so it is copied into
            // rows at once.
            auto* text = sqlite3_column_text(stmt, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Dates follow from reps so that later saves can be told apart: reps 2 gives lastReview
// 1700000002, due 1700086402 and introducedDay 19700, while reps 1 leaves introducedDay at 0.
LearnItem item(const std::string& id, const std::string& front, int reps, double stability) {
    LearnItem it;
    it.id = id;
    it.mode = "pairs";
    it.level = "LX_GameTextText";
    it.front = front;
    it.back = "rén";
    // A comma, quotes and a line break, to show that the store returns text unchanged.
    it.extra = "a, \"quoted\"\nline";
    it.reps = reps;
    it.stability = stability;
    it.difficulty = 5.5;
    it.firstSeen = 1700000000;
    it.lastReview = 1700000000 + reps;
    it.due = 1700086400 + reps;
    it.introducedDay = reps > 1 ? 19700 : 0;
    return it;
}

// A review kept alive for the call it is handed to.
const LearnReview* review(const std::string& id, int64_t time, bool right) {
    // The vector holds pointers, so reviews handed out earlier stay where they are when it grows.
    // They live until the thread ends.
    static thread_local std::vector<std::unique_ptr<LearnReview>> kept;
    kept.push_back(std::make_unique<LearnReview>());
    LearnReview& r = *kept.back();
    r.itemId = id;
    r.time = time;
    r.right = right;
    r.seconds = 2.5f;
    r.mode = "pairs";
    r.pace = 1;
    r.grade = right ? 3 : 1;
    return &r;
}

// A name for the failure messages and a way to open the store on a file. The memory store ignores
// the file.
struct StoreKind {
    std::string name;
    std::function<std::shared_ptr<Prefs>(const fs::path& file)> open;
};

// Runs the same saves against three stores. For the two that write a file, it is then opened by a
// plain SqlitePrefs, which also shows that the web store passes its records on to the store it
// wraps.
TEST(LearningStore, ItemsAndAnswersComeBackAsStoredInEveryStoreAndOutliveTheFile) {
    const std::vector<StoreKind> kinds = {
        {"memory", [](const fs::path&) { return std::make_shared<MemoryPrefs>(); }},
        {"sqlite", [](const fs::path& f) { return std::shared_ptr<Prefs>(SqlitePrefs::open(f)); }},
        {"web", [](const fs::path& f) {
             return std::make_shared<WebPrefs>(std::shared_ptr<Prefs>(SqlitePrefs::open(f)), [] {});
         }},
    };
    for (const StoreKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        fs::path file = dir.path / "prefs.sqlite3";
        {
            auto prefs = kind.open(file);
            ASSERT_TRUE(prefs);
            EXPECT_TRUE(prefs->loadLearning().items.empty());
            ASSERT_TRUE(prefs->saveItem(item("a", "人", 1, 2.3), review("a", 100, true)));
            ASSERT_TRUE(prefs->saveItem(item("b", "大", 1, 0.2), review("b", 101, false)));
            // A second save under a known id updates the schedule but keeps the content first
            // stored: below, reps is 2 while front is still 人.
            LearnItem later = item("a", "人", 2, 7.3);
            later.level = "LX_GameTextText5";  // met again elsewhere: still where it was met first
            later.front = "changed";
            ASSERT_TRUE(prefs->saveItem(later, review("a", 102, true)));
            // An item can be saved with no answer, so there are three items, and the three reviews
            // are two of a and one of b.
            ASSERT_TRUE(prefs->saveItem(item("c", "小", 0, 0), nullptr));

            LearningRecords back = prefs->loadLearning();
            ASSERT_EQ(back.items.size(), 3u);
            ASSERT_EQ(back.reviews.size(), 3u);
            // Leaves the loop pass before the file is opened again, because a memory store has
            // written none.
            if (kind.name == "memory") continue;  // the rest is about the file
        }
        auto reopened = SqlitePrefs::open(file);
        ASSERT_NE(reopened, nullptr);
        LearningRecords back = reopened->loadLearning();
        ASSERT_EQ(back.items.size(), 3u);
        // Items come back in the order they were first saved, a, b, c; updating a did not move it.
        const LearnItem& a = back.items[0];
        EXPECT_EQ(a.id, "a");
        EXPECT_EQ(a.front, "人");
        EXPECT_EQ(a.level, "LX_GameTextText");
        EXPECT_EQ(a.back, "rén");
        EXPECT_EQ(a.extra, "a, \"quoted\"\nline");
        EXPECT_EQ(a.reps, 2);
        EXPECT_DOUBLE_EQ(a.stability, 7.3);
        EXPECT_DOUBLE_EQ(a.difficulty, 5.5);
        EXPECT_EQ(a.lastReview, 1700000002);
        EXPECT_EQ(a.due, 1700086402);
        EXPECT_EQ(a.introducedDay, 19700);
        EXPECT_EQ(back.items[2].reps, 0);
        ASSERT_EQ(back.reviews.size(), 3u);
        EXPECT_EQ(back.reviews[1].itemId, "b");
        EXPECT_EQ(back.reviews[1].time, 101);
        EXPECT_FALSE(back.reviews[1].right);
        EXPECT_FLOAT_EQ(back.reviews[1].seconds, 2.5f);
        EXPECT_EQ(back.reviews[1].pace, 1);
        EXPECT_EQ(back.reviews[1].grade, 1);
        EXPECT_EQ(back.reviews[2].time, 102);
    }
}

// Today's file holds only the prefs table: opening it changes nothing, the first answer adds the
// tables and their version, and the records stay.
TEST(LearningStore, AFileFromBeforeGainsTheTablesWithItsFirstAnswerAndKeepsItsRecords) {
    TempDir dir;
    fs::path file = dir.path / "prefs.sqlite3";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // Builds the old layout with plain SQL, so the test does not depend on what SqlitePrefs
        // creates today.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL);"
                               "INSERT INTO prefs VALUES ('LX_Game1HighScore', 1850);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        EXPECT_TRUE(query(file, "SELECT name FROM sqlite_master WHERE name = 'learning_items'").empty());
        EXPECT_TRUE(prefs->loadLearning().items.empty());
        ASSERT_TRUE(prefs->saveItem(item("a", "人", 1, 2.3), review("a", 100, true)));
    }
    EXPECT_EQ(query(file, "SELECT version FROM schema_versions WHERE part = 'learning'"), std::vector<std::string>{"1"});
    EXPECT_EQ(query(file, "SELECT front FROM learning_items"), std::vector<std::string>{"人"});
    // The column is REAL, so SQLite gives the stored 1850 back as the text 1850.0.
    EXPECT_EQ(query(file, "SELECT value FROM prefs WHERE key = 'LX_Game1HighScore'"), std::vector<std::string>{"1850.0"});
}

// As records do: a file that cannot be written shows what it holds, keeps this session's answers
// in memory and says so once; a file of a newer version is read and left alone.
TEST(LearningStore, AStoreThatCannotSaveShowsTheRecordsKeepsTheSessionsAnswersAndSaysSoOnce) {
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "a newer schema" : "a read-only file");
        TempDir dir;
        fs::path file = dir.path / "prefs.sqlite3";
        {
            auto prefs = SqlitePrefs::open(file);
            ASSERT_NE(prefs, nullptr);
            // Saved while the file can still be written: the one record both cases must go on
            // showing.
            ASSERT_TRUE(prefs->saveItem(item("a", "人", 1, 2.3), review("a", 100, true)));
        }
        if (newer) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            // The learning tables are at version 1, so 7 counts as written by a newer program.
            ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_versions SET version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            fs::permissions(file, fs::perms(0444));
            // The folder is closed too, because SQLite creates its journal beside the database
            // when it writes.
            fs::permissions(dir.path, fs::perms(0555));
        }
        LogCapture log;
        FileModesHold hold;
        // A process such as root writes in spite of the modes, and the read-only case would then
        // test nothing.
        if (!newer && FileModesHold::writable(dir.path)) GTEST_SKIP() << "file modes do not bind this process";
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        std::vector<std::string> told;
        prefs->onCannotSave([&](const std::string& why) { told.push_back(why); });
        // The store found out while opening, so the callback is called as soon as it is set.
        EXPECT_EQ(told.size(), 1u);
        ASSERT_EQ(prefs->loadLearning().items.size(), 1u);
        // False means not stored on disk. The answer still counts in this session: below, a has
        // reps 2, b is there, and one stored review plus two new ones make 3.
        EXPECT_FALSE(prefs->saveItem(item("a", "人", 2, 7.3), review("a", 200, true)));
        EXPECT_FALSE(prefs->saveItem(item("b", "大", 1, 0.2), review("b", 201, false)));
        LearningRecords session = prefs->loadLearning();
        ASSERT_EQ(session.items.size(), 2u);
        EXPECT_EQ(session.items[0].reps, 2);
        EXPECT_EQ(session.reviews.size(), 3u);
        EXPECT_EQ(told.size(), 1u);
        EXPECT_EQ(log.count(LogLevel::Error), 0) << "told at open, not at every answer";
        // The store is closed and the modes are put back first, so that the queries can open the
        // file. They find one review and reps 1, as before the session.
        prefs.reset();
        std::error_code ec;
        fs::permissions(dir.path, fs::perms(0755), ec);
        fs::permissions(file, fs::perms(0644), ec);
        EXPECT_EQ(query(file, "SELECT COUNT(*) FROM learning_reviews"), std::vector<std::string>{"1"});
        EXPECT_EQ(query(file, "SELECT reps FROM learning_items"), std::vector<std::string>{"1"});
    }
}

}  // namespace
}  // namespace zy
