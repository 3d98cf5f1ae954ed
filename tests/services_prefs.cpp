#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Log.h"
#include "platform/services/Prefs.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "ziyou-prefs-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs one query on a separate raw connection and returns its first column of every row.
std::vector<std::string> rawQuery(const fs::path& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto* text = sqlite3_column_text(stmt, 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// ---- What every store must do -------------------------------------------------------------------

struct StoreKind {
    std::string name;
    std::function<std::unique_ptr<Prefs>(const fs::path& dir)> make;
};

void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

class PrefsContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        prefs = GetParam().make(dir.path);
        ASSERT_NE(prefs, nullptr);
    }
    TempDir dir;
    LogCapture log;
    std::unique_ptr<Prefs> prefs;
};

TEST_P(PrefsContract, AbsentKeyReadsAsTheDefault) {
    EXPECT_FALSE(prefs->hasKey("volume"));
    EXPECT_EQ(prefs->getFloat("volume", 0.25f), 0.25f);
    EXPECT_EQ(prefs->getFloat("volume", -7.0f), -7.0f);
}

TEST_P(PrefsContract, StoredValuesReadBackExactlyUnderTheirOwnKey) {
    const std::vector<std::pair<std::string, float>> cases = {
        {"volume", 0.8f},
        {"best.time", 1799.9f},
        {"zero", 0.0f},
        {"negative", -3.25f},
        {"tiny", FLT_TRUE_MIN},
        {"huge", FLT_MAX},
        {"lowest", -FLT_MAX},
        {"infinite", std::numeric_limits<float>::infinity()},
        {"", 4.0f},
        {"字遊.最高分", 123.5f},
        {"Sounds/貓叫 volume", 0.5f},
        {"emoji 🐉", 8.0f},
        {"x'); DROP TABLE prefs;--", 42.0f},
        {"%_*?\"quoted\"", 1.5f},
    };
    for (auto& [key, value] : cases) EXPECT_TRUE(prefs->setFloat(key, value)) << key;
    for (auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(prefs->hasKey(key));
        // A default that differs from every stored value shows a miss.
        EXPECT_EQ(prefs->getFloat(key, 999.0f), value);
    }
    EXPECT_FALSE(prefs->hasKey("x"));
    EXPECT_FALSE(prefs->hasKey("字遊"));
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

TEST_P(PrefsContract, OverwriteKeepsOnlyTheLatestValue) {
    ASSERT_TRUE(prefs->setFloat("level", 1));
    ASSERT_TRUE(prefs->setFloat("level", 2));
    ASSERT_TRUE(prefs->setFloat("other", 9));
    EXPECT_EQ(prefs->getFloat("level", 0), 2);
    EXPECT_EQ(prefs->getFloat("other", 0), 9);
}

TEST_P(PrefsContract, DeleteRemovesOnlyThatKeyAndAbsentKeysDeleteFine) {
    ASSERT_TRUE(prefs->setFloat("a", 1));
    ASSERT_TRUE(prefs->setFloat("b", 2));
    EXPECT_TRUE(prefs->deleteKey("a"));
    EXPECT_FALSE(prefs->hasKey("a"));
    EXPECT_EQ(prefs->getFloat("a", 5), 5);
    EXPECT_EQ(prefs->getFloat("b", 5), 2);
    EXPECT_TRUE(prefs->deleteKey("never-set"));
    EXPECT_TRUE(prefs->setFloat("a", 3));
    EXPECT_EQ(prefs->getFloat("a", 5), 3);
}

TEST_P(PrefsContract, AnEmptyViewNamesTheEmptyKey) {
    ASSERT_TRUE(prefs->setFloat(std::string_view(), 6.0f));
    EXPECT_TRUE(prefs->hasKey(""));
    EXPECT_EQ(prefs->getFloat("", 0), 6.0f);
    EXPECT_EQ(prefs->getFloat(std::string_view(), 0), 6.0f);
    EXPECT_TRUE(prefs->deleteKey(std::string_view()));
    EXPECT_FALSE(prefs->hasKey(""));
}

TEST_P(PrefsContract, NanIsRefusedWithAnErrorAndLeavesTheOldValue) {
    ASSERT_TRUE(prefs->setFloat("speed", 1.5f));
    EXPECT_FALSE(prefs->setFloat("speed", std::nanf("")));
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("speed"));
    EXPECT_EQ(prefs->getFloat("speed", 0), 1.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsContract,
    ::testing::Values(StoreKind{"Memory", [](const fs::path&) { return std::make_unique<MemoryPrefs>(); }},
                      StoreKind{"Sqlite",
                                [](const fs::path& dir) -> std::unique_ptr<Prefs> {
                                    return SqlitePrefs::open(dir / "prefs.sqlite3");
                                }}),
    [](const auto& info) { return info.param.name; });

// ---- The SQLite file ----------------------------------------------------------------------------

class PrefsSqlite : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path / "nested" / "deeper" / "prefs.sqlite3";
    LogCapture log;

    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(file.parent_path(), ec))
            if (e.path().filename().string().rfind(file.filename().string() + ".corrupt-", 0) == 0)
                out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(PrefsSqlite, CreatesItsFolderAndTheValuesOutliveTheConnection) {
    {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        EXPECT_TRUE(fs::exists(file));
        ASSERT_TRUE(prefs->setFloat("volume", 0.3f));
        ASSERT_TRUE(prefs->setFloat("聲音", 0.7f));
        ASSERT_TRUE(prefs->setFloat("gone", 1));
        ASSERT_TRUE(prefs->deleteKey("gone"));
    }
    auto reopened = SqlitePrefs::open(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getFloat("volume", -1), 0.3f);
    EXPECT_EQ(reopened->getFloat("聲音", -1), 0.7f);
    EXPECT_FALSE(reopened->hasKey("gone"));
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0);
}

TEST_F(PrefsSqlite, AWriteIsVisibleToAnotherConnectionAsSoonAsItReturns) {
    auto writer = SqlitePrefs::open(file);
    ASSERT_NE(writer, nullptr);
    auto reader = SqlitePrefs::open(file);
    ASSERT_NE(reader, nullptr);
    for (float v : {1.0f, 2.5f, -4.0f}) {
        ASSERT_TRUE(writer->setFloat("score", v));
        EXPECT_EQ(reader->getFloat("score", 0), v);
    }
    ASSERT_TRUE(writer->deleteKey("score"));
    EXPECT_FALSE(reader->hasKey("score"));
}

TEST_F(PrefsSqlite, KeysAreStoredVerbatimOneRowEach) {
    const std::string hostile = "x'); DROP TABLE prefs;--";
    {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        ASSERT_TRUE(prefs->setFloat(hostile, 1));
        ASSERT_TRUE(prefs->setFloat(hostile, 2));
        ASSERT_TRUE(prefs->setFloat("狗", 3));
    }
    auto keys = rawQuery(file, "SELECT key FROM prefs ORDER BY key");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], hostile);
    EXPECT_EQ(keys[1], "狗");
    EXPECT_EQ(rawQuery(file, "SELECT value FROM prefs WHERE key = '狗'"), std::vector<std::string>{"3.0"});
}

TEST_F(PrefsSqlite, RunsInWriteAheadLogMode) {
    auto prefs = SqlitePrefs::open(file);
    ASSERT_NE(prefs, nullptr);
    ASSERT_TRUE(prefs->setFloat("k", 1));
    EXPECT_EQ(rawQuery(file, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_TRUE(fs::exists(file.string() + "-wal"));
}

// Files that can never work as a preference store are kept aside for inspection, not destroyed.
TEST_F(PrefsSqlite, AnUnusableFileIsMovedAsideWithItsCompanionsAndAFreshStoreStarts) {
    struct Case {
        std::string name;
        std::function<void()> spoil;
    };
    auto makeValid = [&](int rows) {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        for (int i = 0; i < rows; ++i) ASSERT_TRUE(prefs->setFloat("key number " + std::to_string(i), float(i)));
    };
    const std::vector<Case> cases = {
        {"not an SQLite file",
         [&] {
             writeAll(file, std::string(8192, 'z'));
             writeAll(file.string() + "-wal", "stale log");
             writeAll(file.string() + "-shm", "stale index");
         }},
        {"damaged pages",
         [&] {
             makeValid(3000);
             std::string bytes = readAll(file);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             for (size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = char(0xA5);
             writeAll(file, bytes);
         }},
        {"another program's table",
         [&] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs (name TEXT, amount INTEGER)", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(file.parent_path(), ec);
        fs::create_directories(file.parent_path());
        c.spoil();
        std::string original = readAll(file);
        bool hadWal = fs::exists(file.string() + "-wal");
        log.clear();

        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        auto aside = asideFiles();
        ASSERT_FALSE(aside.empty());
        fs::path moved = aside.front();
        // Compared as a flag: a mismatch would print kilobytes of binary.
        EXPECT_TRUE(readAll(moved) == original);
        if (hadWal) {
            EXPECT_EQ(readAll(moved.string() + "-wal"), "stale log");
            EXPECT_EQ(readAll(moved.string() + "-shm"), "stale index");
            EXPECT_EQ(aside.size(), 3u);
        }
        EXPECT_EQ(log.count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.contains(file.string()));
        EXPECT_TRUE(log.contains(moved.string()));

        EXPECT_FALSE(prefs->hasKey("key number 1"));
        EXPECT_TRUE(prefs->setFloat("fresh", 5));
        EXPECT_EQ(prefs->getFloat("fresh", 0), 5);
        prefs.reset();
        auto again = SqlitePrefs::open(file);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getFloat("fresh", 0), 5);
        EXPECT_EQ(asideFiles().size(), aside.size());
    }
}

TEST_F(PrefsSqlite, AHealthyFileIsNeverMovedAside) {
    {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        ASSERT_TRUE(prefs->setFloat("k", 1));
    }
    for (int i = 0; i < 3; ++i) {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        EXPECT_EQ(prefs->getFloat("k", 0), 1);
    }
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST_F(PrefsSqlite, NoStoreWhenTheFolderCannotExistAndAnErrorSaysWhy) {
    writeAll(dir.path / "occupied", "a plain file where a folder should be");
    fs::path blocked = dir.path / "occupied" / "prefs.sqlite3";
    auto prefs = SqlitePrefs::open(blocked);
    EXPECT_EQ(prefs, nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains(blocked.string()));
    EXPECT_EQ(readAll(dir.path / "occupied"), "a plain file where a folder should be");
}

TEST_F(PrefsSqlite, AFolderInTheWayIsNotMovedAside) {
    fs::create_directories(file);
    auto prefs = SqlitePrefs::open(file);
    EXPECT_EQ(prefs, nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(asideFiles().empty());
}

}  // namespace
}  // namespace zy
