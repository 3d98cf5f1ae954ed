#include "platform/backends/sqlite/SqlitePrefs.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

enum class Outcome { Ok, Unusable, Failed };

struct Attempt {
    Outcome outcome = Outcome::Ok;
    std::string why;
};

// Corruption and a foreign schema mean the file can never work as it is; anything else (locked,
// full disk, no permission) may pass, so that file is left alone.
Outcome classify(int rc, bool schemaStep) {
    int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Outcome::Unusable;
    if (schemaStep && primary == SQLITE_ERROR) return Outcome::Unusable;
    return Outcome::Failed;
}

Attempt failure(sqlite3* db, int rc, bool schemaStep, std::string_view what) {
    std::string why = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return {classify(rc, schemaStep), why};
}

// Runs a statement that yields at most one interesting text row (pragmas) or none.
Attempt runSingle(sqlite3* db, const char* sql, bool schemaStep, std::string* firstColumn) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        Attempt a = failure(db, rc, schemaStep, sql);
        sqlite3_finalize(stmt);
        return a;
    }
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && firstColumn) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        *firstColumn = text ? reinterpret_cast<const char*>(text) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    Attempt a;
    if (rc != SQLITE_DONE) a = failure(db, rc, schemaStep, sql);
    sqlite3_finalize(stmt);
    return a;
}

std::string stampNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Judged before SQLite touches the file: on closing, it deletes a -wal it could not use, and that
// should go aside with the rest. A missing or empty file is a new database.
bool looksLikeSqlite(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() == 0) return true;
    return in.gcount() == sizeof header && std::memcmp(header, "SQLite format 3", sizeof header) == 0;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

// Returns the new name of the main file, or empty when it could not be moved.
fs::path moveAside(const fs::path& file, std::string& why) {
    std::error_code ec;
    fs::path base = withSuffix(file, ".corrupt-" + stampNow());
    fs::path aside = base;
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = withSuffix(base, "-" + std::to_string(n));
    fs::rename(file, aside, ec);
    if (ec) {
        why = "cannot move " + file.string() + " to " + aside.string() + ": " + ec.message();
        return {};
    }
    for (const char* companion : {"-wal", "-shm"}) {
        fs::path from = withSuffix(file, companion);
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, withSuffix(aside, companion), ec);
        // A stale log beside a fresh database would be replayed into it, so it must not stay.
        if (ec && !fs::remove(from, ec)) {
            why = "cannot move or remove " + from.string() + ": " + ec.message();
            return {};
        }
    }
    return aside;
}

}  // namespace

struct SqlitePrefsOpener {
    static Attempt attempt(SqlitePrefs& prefs) {
        if (!looksLikeSqlite(prefs.file_))
            return {Outcome::Unusable, "not an SQLite database"};
        int rc = sqlite3_open_v2(prefs.file_.c_str(), &prefs.db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) return failure(prefs.db_, rc, false, "open");
        sqlite3_extended_result_codes(prefs.db_, 1);
        // Another running copy of the game may hold a write lock for a moment.
        sqlite3_busy_timeout(prefs.db_, 2000);

        std::string check;
        Attempt a = runSingle(prefs.db_, "PRAGMA quick_check", false, &check);
        if (a.outcome != Outcome::Ok) return a;
        if (check != "ok") return {Outcome::Unusable, "quick_check: " + check};

        a = runSingle(prefs.db_, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL)",
                      true, nullptr);
        if (a.outcome != Outcome::Ok) return a;

        struct {
            sqlite3_stmt** stmt;
            const char* sql;
        } statements[] = {
            {&prefs.select_, "SELECT value FROM prefs WHERE key = ?1"},
            {&prefs.upsert_,
             "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
            {&prefs.delete_, "DELETE FROM prefs WHERE key = ?1"},
        };
        for (auto& s : statements) {
            rc = sqlite3_prepare_v3(prefs.db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            if (rc != SQLITE_OK) return failure(prefs.db_, rc, true, s.sql);
        }
        // Only now that the file is known to be ours may its journal mode change.
        std::string mode;
        a = runSingle(prefs.db_, "PRAGMA journal_mode=WAL", false, &mode);
        if (a.outcome != Outcome::Ok) return a;
        if (mode != "wal")
            Log::warning("Preferences " + prefs.file_.string() + " use journal mode '" + mode + "' instead of WAL");
        return runSingle(prefs.db_, "PRAGMA synchronous=FULL", false, nullptr);
    }

    static void close(SqlitePrefs& prefs) {
        for (sqlite3_stmt** s : {&prefs.select_, &prefs.upsert_, &prefs.delete_}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        sqlite3_close_v2(prefs.db_);
        prefs.db_ = nullptr;
    }
};

std::unique_ptr<SqlitePrefs> SqlitePrefs::open(const std::filesystem::path& file) {
    try {
        std::unique_ptr<SqlitePrefs> prefs(new SqlitePrefs);
        prefs->file_ = file;
        std::error_code ec;
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        if (ec) {
            Log::error("Cannot create the folder for preferences " + file.string() + ": " + ec.message());
            return nullptr;
        }

        Attempt a = SqlitePrefsOpener::attempt(*prefs);
        if (a.outcome == Outcome::Unusable) {
            SqlitePrefsOpener::close(*prefs);
            std::string why;
            fs::path aside = moveAside(file, why);
            if (aside.empty()) {
                Log::error("Preferences " + file.string() + " are unusable (" + a.why + ") and " + why);
                return nullptr;
            }
            Log::warning("Preferences " + file.string() + " were unusable (" + a.why + "); moved them to " +
                         aside.string() + " and started afresh");
            a = SqlitePrefsOpener::attempt(*prefs);
        }
        if (a.outcome != Outcome::Ok) {
            Log::error("Cannot open preferences " + file.string() + ": " + a.why);
            SqlitePrefsOpener::close(*prefs);
            return nullptr;
        }
        return prefs;
    } catch (const std::exception& e) {
        Log::error("Cannot open preferences " + file.string() + ": " + e.what());
        return nullptr;
    }
}

SqlitePrefs::~SqlitePrefs() { SqlitePrefsOpener::close(*this); }

namespace {

// An empty view may carry a null pointer, which SQLite would bind as NULL rather than "".
void bindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_text(stmt, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

float SqlitePrefs::getFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    sqlite3_reset(select_);
    bindKey(select_, key);
    int rc = sqlite3_step(select_);
    float result = defaultValue;
    if (rc == SQLITE_ROW) {
        int type = sqlite3_column_type(select_, 0);
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
            double d = sqlite3_column_double(select_, 0);
            if (d > FLT_MAX)
                result = INFINITY;
            else if (d < -FLT_MAX)
                result = -INFINITY;
            else
                result = static_cast<float>(d);
        } else {
            Log::warning("Preference '" + std::string(key) + "' in " + file_.string() + " is not a number");
        }
    } else if (rc != SQLITE_DONE) {
        Log::error("Cannot read preference '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    }
    sqlite3_reset(select_);
    return result;
}

bool SqlitePrefs::hasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    sqlite3_reset(select_);
    bindKey(select_, key);
    int rc = sqlite3_step(select_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::error("Cannot read preference '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    sqlite3_reset(select_);
    return rc == SQLITE_ROW;
}

bool SqlitePrefs::setFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        Log::error("Preference '" + std::string(key) + "' not stored: the value is NaN");
        return false;
    }
    std::lock_guard lock(mutex_);
    sqlite3_reset(upsert_);
    bindKey(upsert_, key);
    sqlite3_bind_double(upsert_, 2, value);
    int rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) Log::error("Cannot store preference '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    sqlite3_reset(upsert_);
    return rc == SQLITE_DONE;
}

bool SqlitePrefs::deleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    sqlite3_reset(delete_);
    bindKey(delete_, key);
    int rc = sqlite3_step(delete_);
    if (rc != SQLITE_DONE) Log::error("Cannot delete preference '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    sqlite3_reset(delete_);
    return rc == SQLITE_DONE;
}

}  // namespace zy
