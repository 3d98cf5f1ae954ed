/*
 * Runs the memory and SQLite preference stores through one shared contract, then puts the SQLite
 * store through spoiled files, odd file types, read-only folders, full disks and a writer killed
 * at random moments. Each of these tests has its own temporary folder, and captured log lines show
 * what a call reported. Results are often checked from outside, through a second store or a raw
 * connection, so that a value held only in memory cannot pass for a saved one. A change that
 * cannot reach the file returns false but stays readable for the session, and its reason is told
 * once, which the last test follows up to the player's notice. Faults are applied after the store
 * has been filled and lifted before a later save is expected to work.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Notices.h"
#include "platform/services/Prefs.h"
#include "tests/english.h"
#include "tests/file_modes.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "ziyou-prefs-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        // EXPECT and not ASSERT, because a fatal assertion returns from the function, which
        // GoogleTest does not support in a constructor.
        EXPECT_NE(made, nullptr);
        path = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that care must check that it exists.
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
std::vector<std::string> rawQuery(const fs::path& file, const std::string& sql, int flags = SQLITE_OPEN_READWRITE) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // The default flags leave out SQLITE_OPEN_CREATE, so a missing file fails here and is not
    // replaced by a new, empty database.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, flags, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Statements without rows, such as DROP or UPDATE, also run to their end here and give an
    // empty result. If preparing failed, stmt is null; sqlite3_step then returns an error and the
    // loop does not start.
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
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    std::string name;
    std::function<std::unique_ptr<Prefs>(const fs::path& dir)> make;
};

// GoogleTest finds this by its name and argument type and prints the kind's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

class PrefsContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        prefs = GetParam().make(dir.path);
        ASSERT_NE(prefs, nullptr);
    }
    // Declared first and so destroyed last: the store closes its file before the folder is
    // removed.
    TempDir dir;
    LogCapture log;
    std::unique_ptr<Prefs> prefs;
};

TEST_P(PrefsContract, AbsentKeyReadsAsTheDefault) {
    EXPECT_FALSE(prefs->hasKey("volume"));
    EXPECT_EQ(prefs->getFloat("volume", 0.25f), 0.25f);
    // A second default shows that the first read did not store its own default under the key.
    EXPECT_EQ(prefs->getFloat("volume", -7.0f), -7.0f);
}

TEST_P(PrefsContract, StoredValuesReadBackExactlyUnderTheirOwnKey) {
    // The comparisons can be exact because each float fits a double and comes back unchanged. The
    // keys hold quotes, SQL text and the wildcards of LIKE and GLOB, so a key pasted into a
    // statement or matched as a pattern would fail or hit the wrong row.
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
    // All values are written before the first is read, so two keys that ended up in the same place
    // would show as a wrong value.
    for (auto& [key, value] : cases) EXPECT_TRUE(prefs->setFloat(key, value)) << key;
    for (auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(prefs->hasKey(key));
        // A default that differs from every stored value shows a miss.
        EXPECT_EQ(prefs->getFloat(key, 999.0f), value);
    }
    // Both are only the beginnings of stored keys: a match on a prefix, or a key cut off at its
    // quote, would find them.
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
    // True means that the key is not there afterwards, not that something was removed.
    EXPECT_TRUE(prefs->deleteKey("never-set"));
    EXPECT_TRUE(prefs->setFloat("a", 3));
    EXPECT_EQ(prefs->getFloat("a", 5), 3);
}

// A record goes up only; a setting goes where it is set.
TEST_P(PrefsContract, ARecordOnlyEverGoesUp) {
    // True means that the record is now at least this high, not that the value was written: 300
    // after 500 and 899.5 after 900 both succeed and change nothing.
    for (float v : {500.0f, 300.0f, 900.0f, 899.5f}) EXPECT_TRUE(prefs->raiseFloat("LX_Game1HighScore", v)) << v;
    EXPECT_EQ(prefs->getFloat("LX_Game1HighScore", 0), 900);
    // A missing record must not count as 0, or -5 would be turned away.
    EXPECT_TRUE(prefs->raiseFloat("LX_Game2HighScore", -5));
    EXPECT_EQ(prefs->getFloat("LX_Game2HighScore", 0), -5) << "an absent record takes any value";
    EXPECT_TRUE(prefs->setFloat("SoundVolume", 0.8f));
    EXPECT_TRUE(prefs->setFloat("SoundVolume", 0.2f));
    EXPECT_EQ(prefs->getFloat("SoundVolume", 1), 0.2f);
}

TEST_P(PrefsContract, AnEmptyViewNamesTheEmptyKey) {
    // A default string_view has a null data pointer. Bound to SQLite as it is, that would become
    // NULL, which equals no key, so the row could not be found again under the empty string.
    ASSERT_TRUE(prefs->setFloat(std::string_view(), 6.0f));
    EXPECT_TRUE(prefs->hasKey(""));
    EXPECT_EQ(prefs->getFloat("", 0), 6.0f);
    EXPECT_EQ(prefs->getFloat(std::string_view(), 0), 6.0f);
    EXPECT_TRUE(prefs->deleteKey(std::string_view()));
    EXPECT_FALSE(prefs->hasKey(""));
}

TEST_P(PrefsContract, NanIsRefusedWithAnErrorAndLeavesTheOldValue) {
    ASSERT_TRUE(prefs->setFloat("speed", 1.5f));
    // SQLite turns a NaN into NULL, so it could not be read back as a number. The memory store has
    // to refuse it as well, to keep the two alike.
    EXPECT_FALSE(prefs->setFloat("speed", std::nanf("")));
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("speed"));
    EXPECT_EQ(prefs->getFloat("speed", 0), 1.5f);
}

// Each contract test runs once for each store. The memory store ignores the folder; the SQLite
// store puts its file straight into it.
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
    // Two folder levels that do not exist yet, so opening the store has to create both.
    fs::path file = dir.path / "nested" / "deeper" / "prefs.sqlite3";
    LogCapture log;

    // Finds names that start with "prefs.sqlite3.corrupt-". The error_code makes a missing folder
    // an empty list rather than an exception.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(file.parent_path(), ec))
            if (e.path().filename().string().rfind(file.filename().string() + ".corrupt-", 0) == 0)
                out.push_back(e.path());
        // A name sorts before longer names that begin with it, so the moved database comes before
        // its "-shm" and "-wal" companions and front() is the database itself.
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
    // Opened before the writes, so a store that answered from values loaded at its start would
    // return stale scores below.
    auto reader = SqlitePrefs::open(file);
    ASSERT_NE(reader, nullptr);
    for (float v : {1.0f, 2.5f, -4.0f}) {
        ASSERT_TRUE(writer->setFloat("score", v));
        EXPECT_EQ(reader->getFloat("score", 0), v);
    }
    ASSERT_TRUE(writer->deleteKey("score"));
    EXPECT_FALSE(reader->hasKey("score"));
}

// Two games on one file, the first started earlier: whichever stores last, the higher record
// stays, decided by the file, and a game that could not save keeps its own record for the session.
TEST_F(PrefsSqlite, OfTwoGamesOnOneFileTheHigherRecordStays) {
    auto earlier = SqlitePrefs::open(file);
    auto later = SqlitePrefs::open(file);
    ASSERT_TRUE(earlier && later);
    EXPECT_EQ(earlier->getFloat("LX_Game1HighScore", 0), 0) << "as the earlier game read it at its start";
    ASSERT_TRUE(later->raiseFloat("LX_Game1HighScore", 900));
    // This store last read no record at all. Had it compared 500 with what it remembered, it would
    // have replaced 900; the comparison must use the file's present value, and the call still
    // returns true.
    ASSERT_TRUE(earlier->raiseFloat("LX_Game1HighScore", 500));
    EXPECT_EQ(earlier->getFloat("LX_Game1HighScore", 0), 900);
    EXPECT_EQ(rawQuery(file, "SELECT value FROM prefs WHERE key = 'LX_Game1HighScore'"), std::vector<std::string>{"900.0"});
    // SQLite orders text above every number, so a plain comparison would keep 'many' for good and
    // turn away each later score.
    rawQuery(file, "UPDATE prefs SET value = 'many' WHERE key = 'LX_Game1HighScore'");
    ASSERT_TRUE(earlier->raiseFloat("LX_Game1HighScore", 50));
    EXPECT_EQ(later->getFloat("LX_Game1HighScore", 0), 50) << "text in place of a number is no record";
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
    // Two writes to the same key must leave one row, hence two rows for three writes. The order is
    // by bytes: 'x' comes before the first UTF-8 byte of the Chinese key.
    auto keys = rawQuery(file, "SELECT key FROM prefs ORDER BY key");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], hostile);
    EXPECT_EQ(keys[1], "狗");
    // SQLite prints the real number 3 as "3.0"; an integer would show as "3".
    EXPECT_EQ(rawQuery(file, "SELECT value FROM prefs WHERE key = '狗'"), std::vector<std::string>{"3.0"});
}

TEST_F(PrefsSqlite, RunsInWriteAheadLogMode) {
    auto prefs = SqlitePrefs::open(file);
    ASSERT_NE(prefs, nullptr);
    ASSERT_TRUE(prefs->setFloat("k", 1));
    EXPECT_EQ(rawQuery(file, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // Checked while the store is open, since SQLite normally removes the log when the last
    // connection closes.
    EXPECT_TRUE(fs::exists(file.string() + "-wal"));
}

// Files that can never work as a preference store are kept aside for inspection, not destroyed.
TEST_F(PrefsSqlite, AnUnusableFileIsMovedAsideWithItsCompanionsAndAFreshStoreStarts) {
    struct Case {
        std::string name;
        std::function<void()> spoil;
    };
    // An ASSERT inside this lambda leaves only the lambda. The store closes at its end, which
    // brings the rows into the main file for the damage that follows.
    auto makeValid = [&](int rows) {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        for (int i = 0; i < rows; ++i) ASSERT_TRUE(prefs->setFloat("key number " + std::to_string(i), float(i)));
    };
    const std::vector<Case> cases = {
        {"not an SQLite file",
         [&] {
             // These bytes lack SQLite's header. The companions hold recognisable text so that the
             // checks below can follow them; left behind, they would lie beside the fresh database
             // under the names of its own log and index.
             writeAll(file, std::string(8192, 'z'));
             writeAll(file.string() + "-wal", "stale log");
             writeAll(file.string() + "-shm", "stale index");
         }},
        {"damaged pages",
         [&] {
             // 3000 rows make the file large enough to damage bytes 4096 to 12287. The first 4096
             // bytes, with the file header, stay intact, so the file still looks like SQLite and
             // the damage shows only when later pages are read.
             makeValid(3000);
             std::string bytes = readAll(file);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             for (size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = char(0xA5);
             writeAll(file, bytes);
         }},
        {"another program's table",
         [&] {
             // A sound database, but its prefs table lacks the key and value columns, so the store
             // must judge the table's shape and not just the file's health.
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
        // Each case starts from an empty folder, otherwise files moved aside by the case before
        // would be counted again.
        fs::remove_all(file.parent_path(), ec);
        fs::create_directories(file.parent_path());
        c.spoil();
        // Taken after the spoiling and before the open, which renames the file.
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
            // The database, its log and its index, and nothing else.
            EXPECT_EQ(aside.size(), 3u);
        }
        EXPECT_EQ(log.count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.contains(file.string()));
        EXPECT_TRUE(log.contains(moved.string()));

        EXPECT_FALSE(prefs->hasKey("key number 1"));
        EXPECT_TRUE(prefs->setFloat("fresh", 5));
        EXPECT_EQ(prefs->getFloat("fresh", 0), 5);
        // The store is closed and opened again to show that the fresh file is itself healthy: the
        // value is still there and no second file is moved aside.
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
    // A plain file stands where the parent folder should be, so the folder cannot be made. The
    // file belongs to someone else and must come through with its text unchanged.
    writeAll(dir.path / "occupied", "a plain file where a folder should be");
    fs::path blocked = dir.path / "occupied" / "prefs.sqlite3";
    auto prefs = SqlitePrefs::open(blocked);
    EXPECT_EQ(prefs, nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains(blocked.string()));
    EXPECT_EQ(readAll(dir.path / "occupied"), "a plain file where a folder should be");
}

TEST_F(PrefsSqlite, AFolderInTheWayIsNotMovedAside) {
    // Creates a folder with the store's own file name. It is reported as an error and stays in
    // place, unlike a damaged file, which is moved and replaced.
    fs::create_directories(file);
    auto prefs = SqlitePrefs::open(file);
    EXPECT_EQ(prefs, nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(asideFiles().empty());
}


// ---- Files that are not for opening -------------------------------------------------------------

// Opening a FIFO for reading waits for a writer. The store is opened on a thread of its own, so that
// a wait shows as a failure; the test then plays the writer to end it.
TEST_F(PrefsSqlite, OnlyRegularFilesAreOpenedAndNothingWaitsForOne) {
    auto makeStore = [&] {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        ASSERT_TRUE(prefs->setFloat("kept", 1));
    };
    auto fifo = [&](const std::string& suffix) {
        fs::path p = file.string() + suffix;
        EXPECT_EQ(mkfifo(p.c_str(), 0644), 0) << std::strerror(errno);
        return p;
    };
    struct Case {
        std::string name;
        std::function<fs::path()> place;  // makes the odd file and returns its name
        std::string kind;
        // The journal and the log belong to a database, so these cases first need a valid one
        // beside them.
        bool withStore = false;
    };
    const std::vector<Case> cases = {
        {"a FIFO as the file", [&] { return fifo(""); }, "a FIFO"},
        {"a FIFO as the rollback journal", [&] { return fifo("-journal"); }, "a FIFO", true},
        {"a FIFO as the write-ahead log", [&] { return fifo("-wal"); }, "a FIFO", true},
        {"a socket as the file",
         [&] {
             // Binding creates the socket's file, and closing the descriptor leaves it there. The
             // address is zeroed and at most its size less one is copied, so it stays terminated,
             // but the path must fit for the file to appear under the expected name.
             int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, file.c_str(), sizeof addr.sun_path - 1);
             EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
             close(s);
             return file;
         },
         "a socket"},
        {"a link to a device",
         [&] {
             // stat follows the link, so the type that counts is the device's. Reading from
             // /dev/zero would never come to an end.
             fs::create_symlink("/dev/zero", file);
             return file;
         },
         "a character device"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(file.parent_path(), ec);
        fs::create_directories(file.parent_path());
        if (c.withStore) makeStore();
        fs::path odd = c.place();
        struct stat before {};
        ASSERT_EQ(stat(odd.c_str(), &before), 0);
        log.clear();

        // The future's destructor also waits for the thread, so a stuck open has to be released
        // below, or the whole test run would hang.
        auto opening = std::async(std::launch::async, [&] { return SqlitePrefs::open(file) != nullptr; });
        if (opening.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ADD_FAILURE() << "opening the store waits on " << odd;
            // Opening the write end wakes a reader that is blocked in open. O_NONBLOCK makes the
            // call fail at once if no reader is waiting, so the test cannot get stuck itself.
            int w = ::open(odd.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) close(w);
        }
        EXPECT_FALSE(opening.get());
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(odd.string() + " is " + c.kind + ", not a regular file"));
        struct stat after {};
        ASSERT_EQ(stat(odd.c_str(), &after), 0) << "left where it was";
        // Only the file type is compared, so a change of permissions would not count as replacing
        // the file.
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_TRUE(asideFiles().empty());
    }
}

TEST_F(PrefsSqlite, ALinkToARegularFileIsFollowed) {
    fs::create_directories(file.parent_path());
    fs::path real = file.parent_path() / "real.sqlite3";
    {
        auto prefs = SqlitePrefs::open(real);
        ASSERT_NE(prefs, nullptr);
        ASSERT_TRUE(prefs->setFloat("kept", 2));
    }
    // The check for a regular file applies to the link's target, so this store opens and stays
    // writable, unlike the link to a device above.
    fs::create_symlink(real, file);
    auto prefs = SqlitePrefs::open(file);
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->getFloat("kept", 0), 2);
    EXPECT_FALSE(prefs->readOnly());
}

// ---- A store that cannot be written -------------------------------------------------------------

// Sets the modes of everything in a folder, and the folder's own, until it is destroyed.
struct Modes {
    fs::path folder;
    // The folder comes last, because the loop must still be able to list it and reach its files.
    void set(fs::perms files, fs::perms self) {
        for (auto& e : fs::directory_iterator(folder)) fs::permissions(e.path(), files);
        fs::permissions(folder, self);
    }
    // Opens the folder first, so that its entries can be reached, then the files. The modes are
    // fixed ones, not those found before; they let the next case, or the removal of the temporary
    // folder, delete everything.
    ~Modes() {
        std::error_code ec;
        fs::permissions(folder, fs::perms(0755), ec);
        for (auto& e : fs::directory_iterator(folder, ec)) fs::permissions(e.path(), fs::perms(0644), ec);
    }
};

// Maps each file name to its bytes, so two snapshots show which files changed and which are new.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = readAll(e.path());
    return out;
}

// As the game leaves its store when killed: the last records only in the write-ahead log.
void writeAndCrash(const fs::path& file, const std::string& key, float value) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto prefs = SqlitePrefs::open(file);
        // _exit runs no destructors, so the store is never closed and SQLite gets no chance to
        // move the log into the main file. The exit status tells the parent whether the value was
        // stored.
        _exit(prefs && prefs->setFloat(key, value) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PrefsSqlite, AReadOnlyStoreShowsItsRecordsKeepsChangesForTheSessionAndSaysSoOnce) {
    struct Case {
        std::string name;
        bool crashed;  // the last record is only in the log
        fs::perms files, folder;
    };
    // Characters that an SQLite URI would read as escapes, a query or a fragment.
    file = dir.path / "玩家 100%?#1" / "prefs.sqlite3";
    const std::vector<Case> cases = {
        {"the file is read-only", false, fs::perms(0444), fs::perms(0755)},
        {"the folder is read-only", false, fs::perms(0644), fs::perms(0555)},
        {"a crash left its log and everything is read-only", true, fs::perms(0444), fs::perms(0555)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(file.parent_path(), ec);
        fs::create_directories(file.parent_path());
        {
            auto prefs = SqlitePrefs::open(file);
            ASSERT_NE(prefs, nullptr);
            ASSERT_TRUE(prefs->setFloat("LX_Game1HighScore", 1850));
            ASSERT_TRUE(prefs->setFloat("SoundVolume", 0.5f));
        }
        if (c.crashed) {
            writeAndCrash(file, "LX_Game2HighScore", 900);
            // Without a log left over, this case would only repeat the simpler ones.
            ASSERT_TRUE(fs::exists(file.string() + "-wal"));
        }
        // Lives until the end of the round, so the modes are opened up again before the next round
        // removes the folder.
        Modes modes{file.parent_path()};
        modes.set(c.files, c.folder);
        const auto before = contentsOf(file.parent_path());
        log.clear();
        {
            FileModesHold hold;
            // Tests what the case locked: the folder for 0555, otherwise the file. Root can ignore
            // modes, and then the store would be writable and the case would prove nothing.
            // GTEST_SKIP leaves the whole test, not just this round.
            if (FileModesHold::writable(c.folder == fs::perms(0555) ? file.parent_path() : file))
                GTEST_SKIP() << "file modes do not bind this process (root that cannot lower its capabilities)";
            auto prefs = SqlitePrefs::open(file);
            ASSERT_NE(prefs, nullptr);
            EXPECT_TRUE(prefs->readOnly());
            EXPECT_EQ(log.count(LogLevel::Error), 0);
            EXPECT_EQ(log.count(LogLevel::Warning), 1);
            EXPECT_TRUE(log.contains(file.string() + " cannot be written"));
            EXPECT_EQ(prefs->getFloat("LX_Game1HighScore", 0), 1850);
            EXPECT_EQ(prefs->getFloat("SoundVolume", 0), 0.5f);
            // 900 exists only in the leftover log, so the store must read that log although it can
            // write neither file nor folder.
            EXPECT_EQ(prefs->getFloat("LX_Game2HighScore", 0), c.crashed ? 900 : 0);
            EXPECT_FALSE(prefs->hasKey("absent"));

            std::vector<std::string> told;
            prefs->onCannotSave([&](const std::string& why) { told.push_back(why); });
            ASSERT_EQ(told.size(), 1u) << "a reason found at open reaches a handler set later";
            EXPECT_NE(told[0].find(file.string()), std::string::npos) << told[0];

            // From here on changes return false but count for the session: 1990 hides the file's
            // 1850, and Game3 exists only in memory.
            EXPECT_FALSE(prefs->setFloat("LX_Game1HighScore", 1990));
            EXPECT_FALSE(prefs->setFloat("LX_Game3HighScore", 40));
            EXPECT_FALSE(prefs->deleteKey("SoundVolume"));
            // Nothing is stored under this key, so there is nothing to save and the delete
            // succeeds even here.
            EXPECT_TRUE(prefs->deleteKey("absent"));
            EXPECT_EQ(prefs->getFloat("LX_Game1HighScore", 0), 1990);
            EXPECT_EQ(prefs->getFloat("LX_Game3HighScore", 0), 40);
            // The row is still in the file, so the session has to remember the deletion; falling
            // through to the file would bring 0.5 back.
            EXPECT_FALSE(prefs->hasKey("SoundVolume"));
            EXPECT_EQ(prefs->getFloat("SoundVolume", -1), -1);
            EXPECT_FALSE(prefs->setFloat("SoundVolume", std::nanf("")));
            EXPECT_EQ(told.size(), 1u);
        }
        // SQLite may leave its shared-memory index and an empty log beside a file it only read.
        for (auto& [name, bytes] : contentsOf(file.parent_path())) {
            SCOPED_TRACE(name);
            if (before.count(name)) EXPECT_TRUE(before.at(name) == bytes) << "changed";
            else if (name == file.filename().string() + "-wal") EXPECT_EQ(bytes.size(), 0u);
            else EXPECT_EQ(name, file.filename().string() + "-shm");
        }
    }
}

// ---- Saves that fail ----------------------------------------------------------------------------

// Lets no file of this process grow beyond `bytes` while it lives, as a full disk would.
class FileSizeLimit {
public:
    // The signal is ignored first: by default SIGXFSZ ends the process, while ignored it lets the
    // write fail with an error. Only the soft limit is lowered, since a process without privileges
    // could not raise the hard one again. The limit covers each file the process writes, not just
    // the store's.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The reverse order, so that no write meets the low limit with the signal's default action
    // back in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    sighandler_t old_ = SIG_DFL;
};

TEST_F(PrefsSqlite, AFailedSaveIsLoggedToldOnceAndKeptForTheSession) {
    struct Case {
        std::string name;
        // Causes the fault and returns the object whose destruction ends it, or null when the
        // damage is permanent.
        std::function<std::unique_ptr<FileSizeLimit>()> fault;
        bool saveAfterwards;  // the store works again once the fault is gone
    };
    const std::vector<Case> cases = {
        {"another program dropped the table",
         [&] {
             rawQuery(file, "DROP TABLE prefs");
             return nullptr;
         },
         false},
        {"the disk is full",
         [&] {
             std::error_code ec;
             // One limit serves both files, so it takes the larger size. The log exists at this
             // point because the store is open and has written; a missing one would yield the
             // largest possible number and so no limit.
             auto size = std::max(fs::file_size(file), fs::file_size(file.string() + "-wal", ec));
             return std::make_unique<FileSizeLimit>(static_cast<rlim_t>(size));
         },
         true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(file.parent_path(), ec);
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        std::vector<std::string> told;
        prefs->onCannotSave([&](const std::string& why) { told.push_back(why); });
        ASSERT_TRUE(prefs->setFloat("kept", 1));
        ASSERT_TRUE(prefs->setFloat("LX_Game1HighScore", 100));
        EXPECT_TRUE(told.empty());
        log.clear();

        auto fault = c.fault();
        // Three refused changes give three logged errors but a single message to the handler,
        // which names the key of the first.
        EXPECT_FALSE(prefs->setFloat("LX_Game1HighScore", 1500));
        EXPECT_FALSE(prefs->setFloat("LX_Game2HighScore", 700));
        EXPECT_FALSE(prefs->deleteKey("kept"));
        EXPECT_EQ(prefs->getFloat("LX_Game1HighScore", 0), 1500);
        EXPECT_EQ(prefs->getFloat("LX_Game2HighScore", 0), 700);
        EXPECT_FALSE(prefs->hasKey("kept"));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("LX_Game1HighScore"), std::string::npos) << told[0];
        EXPECT_EQ(log.count(LogLevel::Error), 3) << "each refused change is logged";
        EXPECT_TRUE(log.contains("kept for this session only"));
        // Ends the size limit before the next save. For the dropped table the pointer is null and
        // this does nothing.
        fault.reset();

        // One failure does not make the store give up: with room on the disk 800 is saved. The
        // handler stays silent, as it has already been told.
        EXPECT_EQ(prefs->setFloat("LX_Game2HighScore", 800), c.saveAfterwards);
        EXPECT_EQ(prefs->getFloat("LX_Game2HighScore", 0), 800);
        EXPECT_EQ(told.size(), 1u);
        // Closed first, so that the raw connection checks the file as the store leaves it.
        prefs.reset();
        EXPECT_EQ(rawQuery(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        if (c.saveAfterwards) {
            auto reopened = SqlitePrefs::open(file);
            ASSERT_NE(reopened, nullptr);
            EXPECT_EQ(reopened->getFloat("LX_Game2HighScore", 0), 800);
            // Earlier refused changes are not made up for once saving works: the file keeps 100,
            // not 1500, and "kept" is still there although the session had deleted it.
            EXPECT_EQ(reopened->getFloat("LX_Game1HighScore", 0), 100) << "the refused value never reached the file";
            EXPECT_EQ(reopened->getFloat("kept", 0), 1);
        }
    }
}


// A full disk at the start: the write-ahead log's index cannot be made, yet the file reads. The
// stored records show, read-only, and the player is told that nothing is saved.
TEST_F(PrefsSqlite, AFullDiskAtTheStartStillShowsTheStoredRecords) {
    {
        auto prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr);
        ASSERT_TRUE(prefs->setFloat("LX_Game1HighScore", 1234));
        ASSERT_TRUE(prefs->setFloat("SoundVolume", 0.5f));
    }
    // The clean close removed the index, so the next open has to create it, and that is the step
    // the limit blocks.
    ASSERT_FALSE(fs::exists(file.string() + "-shm"));
    log.clear();
    std::unique_ptr<SqlitePrefs> prefs;
    std::vector<std::string> told;
    {
        // As large as the database itself. The limit ends with this block, while the store lives
        // on.
        FileSizeLimit full(static_cast<rlim_t>(fs::file_size(file)));
        prefs = SqlitePrefs::open(file);
        ASSERT_NE(prefs, nullptr) << "the records are lost for the session: " << (log.lines().empty() ? "" : log.lines().back().message);
        prefs->onCannotSave([&](const std::string& why) { told.push_back(why); });
        EXPECT_TRUE(prefs->readOnly());
        EXPECT_EQ(prefs->getFloat("LX_Game1HighScore", 0), 1234);
        EXPECT_EQ(prefs->getFloat("SoundVolume", 1), 0.5f);
        EXPECT_FALSE(prefs->setFloat("LX_Game1HighScore", 2000));
        EXPECT_EQ(prefs->getFloat("LX_Game1HighScore", 0), 2000) << "kept for the session";
    }
    EXPECT_EQ(told.size(), 1u);
    EXPECT_TRUE(log.contains("showing the 2 stored records")) << (log.lines().empty() ? "" : log.lines().back().message);
    prefs.reset();
    // The store was closed after the limit had gone, and still 2000 was not written: a value kept
    // for the session stays out of the file.
    EXPECT_EQ(rawQuery(file, "SELECT value FROM prefs WHERE key = 'LX_Game1HighScore'"), std::vector<std::string>{"1234.0"});
}

// ---- Killed while writing -----------------------------------------------------------------------

constexpr int kKillKeys = 16;

// Numbers 3, 19 and 35 all give "record 3". For k below 16 this is also the name under which the
// checks look up key k.
std::string killKey(long sequence) { return "record " + std::to_string(sequence % kKillKeys); }

// The answer numbered n: to one of a few items, whose count of answers becomes n.
LearnItem killItem(long n) {
    LearnItem item;
    item.id = "item " + std::to_string(n % kKillKeys);
    item.mode = "pairs";
    item.front = "字" + std::to_string(n % kKillKeys);
    item.reps = static_cast<int32_t>(n);
    item.stability = 1;
    return item;
}

// The writer: stores 0, 1, 2, ... from `first` on, each under one of a few keys and then as an
// answer to one of a few items, and reports each over the pipe only once its call has returned
// ("12" for the record, "a12" for the answer). It never stops by itself.
[[noreturn]] void writeUntilKilled(const fs::path& file, long first, int acks) {
    auto prefs = SqlitePrefs::open(file);
    // Each way to stop has its own exit code, from 3 to 6, so the status in the parent's message
    // tells which step failed.
    if (!prefs) _exit(3);
    auto ack = [acks](const std::string& line) {
        // One short write: it reaches the pipe whole or not at all.
        if (write(acks, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
    };
    for (long n = first;; ++n) {
        // A float holds whole numbers exactly up to 16777216; the sequence must stay below that
        // for the stored value to identify its write.
        if (!prefs->setFloat(killKey(n), static_cast<float>(n))) _exit(4);
        ack(std::to_string(n) + "\n");
        LearnItem item = killItem(n);
        LearnReview review;
        review.itemId = item.id;
        // The answer's number doubles as its time, so the latest time of an item must equal its
        // reps if both were stored together.
        review.time = n;
        review.right = n % 3 != 0;
        if (!prefs->saveItem(item, &review)) _exit(6);
        ack("a" + std::to_string(n) + "\n");
    }
}

struct Acks {
    std::vector<long> records, answers;
};

// Reads until end of file, which comes only when no process holds the write end. "12 a12 13" gives
// the records 12 and 13 and the answer 12, each list in the order written.
Acks readAcks(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t got; (got = read(fd, buf, sizeof buf)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buf, static_cast<size_t>(got));
    }
    Acks acks;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word[0] == 'a')
            acks.answers.push_back(std::stol(word.substr(1)));
        else
            acks.records.push_back(std::stol(word));
    }
    return acks;
}

// What a fresh start of the game finds: every record, by key.
std::map<std::string, std::string> storedRecords(const fs::path& file) {
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    // Read-only: the log stays for the next writer, which recovers it, and may be killed doing so.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // If the table cannot be read the map stays empty, and the caller then reports each
    // acknowledged key as gone.
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// A write is acknowledged once setFloat returns; a SIGKILL at any moment after that, in the middle
// of later writes or of the recovery at the next open, must not lose it.
TEST_F(PrefsSqlite, NoAcknowledgedWriteIsLostWhenTheWriterIsKilledAtRandomMoments) {
    constexpr int kKills = 200;
    const uint64_t seed = std::random_device{}();
    // Shown with any failure, so that the same series of delays can be tried again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 chance(seed);
    // Up to 30 milliseconds, starting at none, so that some kills fall before or during the open
    // and others among the writes.
    std::uniform_int_distribution<int> delayMicros(0, 30000);
    {
        auto prefs = SqlitePrefs::open(file);  // the folder, and a store the first writer opens
        ASSERT_NE(prefs, nullptr);
    }

    std::vector<long> acknowledged(kKillKeys, -1);  // the last acknowledged number of each key
    std::vector<std::set<long>> unacknowledged(kKillKeys);  // written perhaps, when killed
    std::set<long> answersAcknowledged;
    long next = 0, acksInAll = 0, losses = 0;
    int killsWhileWriting = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipeFds[0]);
            // The child works on its own copy of next, made by fork, and does not return from this
            // call.
            writeUntilKilled(file, next, pipeFds[1]);
        }
        // The parent's copy of the write end must go, or readAcks would never see the end of the
        // file.
        close(pipeFds[1]);
        usleep(static_cast<useconds_t>(delayMicros(chance)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        // Waiting first makes sure that the writer is gone, and its file locks with it, before the
        // database is examined. Its acknowledgements stay in the pipe, and a full pipe would only
        // have held it up until the kill.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        Acks both = readAcks(pipeFds[0]);
        const std::vector<long>& acks = both.records;
        answersAcknowledged.insert(both.answers.begin(), both.answers.end());
        close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "kill " << kill << ": the writer stopped by itself, status " << status;

        for (long n : acks) acknowledged[n % kKillKeys] = n;
        // The first number without an acknowledgement may or may not have been stored. With next
        // at 40 and 40 to 42 acknowledged it is 43, which is noted under key 11, and the next
        // writer starts at 44. Numbers are not used twice, so a stored value points to one write.
        long inFlight = acks.empty() ? next : acks.back() + 1;
        unacknowledged[inFlight % kKillKeys].insert(inFlight);
        acksInAll += static_cast<long>(acks.size());
        killsWhileWriting += acks.empty() ? 0 : 1;
        next = inFlight + 1;

        ASSERT_EQ(rawQuery(file, "PRAGMA integrity_check", SQLITE_OPEN_READONLY), std::vector<std::string>{"ok"})
            << "kill " << kill;
        auto stored = storedRecords(file);
        for (int k = 0; k < kKillKeys; ++k) {
            auto it = stored.find(killKey(k));
            long expected = acknowledged[k];
            // A missing key is no loss as long as no write to it was acknowledged, which -1 stands
            // for.
            if (it == stored.end()) {
                if (expected >= 0) ++losses;
                EXPECT_LT(expected, 0) << "kill " << kill << ": " << killKey(k) << " is gone";
                continue;
            }
            long found = std::lround(std::stod(it->second));
            // With 27 acknowledged for key 11 and 43 in flight, both 27 and 43 are right. 11 would
            // be a lost write; any other larger number was never written as such and fails without
            // counting as a loss.
            bool fine = found == expected || (found > expected && unacknowledged[k].count(found));
            if (!fine && found < expected) ++losses;
            EXPECT_TRUE(fine) << "kill " << kill << ": " << killKey(k) << " holds " << found << ", acknowledged "
                              << expected;
        }
        // Every acknowledged answer is there, and each item agrees with its last answer stored.
        // The tables come with the first answer: a kill before it finds none.
        const bool tables = !rawQuery(file, "SELECT name FROM sqlite_master WHERE name = 'learning_reviews'",
                                      SQLITE_OPEN_READONLY).empty();
        std::set<long> answers;
        if (tables)
            for (const std::string& t : rawQuery(file, "SELECT time FROM learning_reviews", SQLITE_OPEN_READONLY))
                answers.insert(std::stol(t));
        for (long n : answersAcknowledged)
            if (!answers.count(n)) {
                ++losses;
                ADD_FAILURE() << "kill " << kill << ": the acknowledged answer " << n << " is gone";
                // One missing answer is enough; listing each of them would flood the output.
                break;
            }
        if (tables)
            for (const std::string& row : rawQuery(file,
                     "SELECT i.reps || ' ' || (SELECT MAX(time) FROM learning_reviews r WHERE r.item_id = i.id) "
                     "FROM learning_items i", SQLITE_OPEN_READONLY)) {
                std::istringstream in(row);
                // Unequal from the start, so a row that cannot be parsed does not pass. An item
                // without answers makes the joined text NULL, which arrives as "<null>": reps
                // becomes 0 and last keeps -2.
                long reps = -1, last = -2;
                in >> reps >> last;
                EXPECT_EQ(reps, last) << "kill " << kill << ": an item and its answers were stored apart";
            }
        // A damaged store stays damaged, so later rounds would only repeat the same failure.
        if (HasFailure()) break;
    }
    EXPECT_EQ(losses, 0);
    // Without writes between the kills, nothing would have been tried.
    EXPECT_GT(killsWhileWriting, kKills / 2);
    std::cout << kKills << " kills (" << killsWhileWriting << " while writing), " << acksInAll
              << " writes acknowledged, " << losses << " lost\n";
    RecordProperty("kills", kKills);
    RecordProperty("acknowledged", static_cast<int>(acksInAll));
    RecordProperty("lost", static_cast<int>(losses));
}


// ---- Telling the player -------------------------------------------------------------------------

TEST(PrefsCannotSave, OnlyTheFirstReasonReachesTheHandlerOnceWheneverItIsSet) {
    for (bool handlerFirst : {true, false}) {
        SCOPED_TRACE(handlerFirst ? "handler set first" : "handler set afterwards");
        MemoryPrefs prefs;
        std::vector<std::string> told;
        auto handler = [&](const std::string& why) { told.push_back(why); };
        if (handlerFirst) prefs.onCannotSave(handler);
        EXPECT_TRUE(prefs.cannotSaveReason().empty());
        prefs.cannotSave("the disk is full");
        prefs.cannotSave("the table is gone");
        if (!handlerFirst) {
            EXPECT_TRUE(told.empty());
            prefs.onCannotSave(handler);
        }
        // Either way the handler gets the first reason and not the second. A handler set late must
        // be called at once, since the failure is already past.
        EXPECT_EQ(told, std::vector<std::string>{"the disk is full"});
        EXPECT_EQ(prefs.cannotSaveReason(), "the disk is full");
        prefs.cannotSave("once more");
        EXPECT_EQ(told.size(), 1u);
    }
}

TEST(ProgressNotice, ThePlayerIsToldOnceWhenTheStoreFailsAndTheLogSaysWhat) {
    TempDir dir;
    fs::path file = dir.path / "prefs.sqlite3";
    LogCapture log;
    Runtime rt;
    inEnglish(rt);  // the rules' English texts
    std::shared_ptr<Prefs> prefs(SqlitePrefs::open(file));
    ASSERT_NE(prefs, nullptr);
    rt.setService<Prefs>(prefs);
    noticeWhenProgressIsNotSaved(rt);
    // The runtime must supply the recording kind of notices here; with another kind the cast gives
    // null and the test stops.
    auto* notices = dynamic_cast<RecordingNotices*>(&rt.use<Notices>());
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(prefs->setFloat("SoundVolume", 1));
    EXPECT_TRUE(notices->shown.empty());

    // Dropped through a second connection while the store is open, so the next save fails without
    // the store having seen a reason beforehand.
    rawQuery(file, "DROP TABLE prefs");
    EXPECT_FALSE(prefs->setFloat("LX_Game1HighScore", 1900));
    EXPECT_FALSE(prefs->setFloat("SoundVolume", 0));
    // Two failed saves, one notice. The player gets the general text, while the log names the
    // preference that could not be stored.
    EXPECT_EQ(notices->shown, std::vector<std::string>{kProgressNotSavedNotice});
    EXPECT_TRUE(log.contains(std::string("notice for the player: ") + kProgressNotSavedNotice));
    EXPECT_TRUE(log.contains("Cannot store preference 'LX_Game1HighScore'"));
}

}  // namespace
}  // namespace zy
