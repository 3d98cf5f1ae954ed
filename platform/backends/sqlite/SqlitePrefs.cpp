/*
 * Keeps float preferences and learning records in one SQLite file, with an in-memory session layer
 * for what the file cannot take. open() tries the file for writing, moves an unusable one aside
 * and tries once more, or falls back to a read-only copy in memory with db_ left null. Reads ask
 * the session layer before the file, and a successful write removes the session copy that would
 * hide it. The public reads and writes take mutex_, and the helpers named Unlocked expect it to be
 * held. Failures are reported after the lock is released.
 */
#include "platform/backends/sqlite/SqlitePrefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/core/Log.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// CannotWrite: the file may still be read, read-only.
enum class Outcome { Ok, Unusable, CannotWrite, Failed };

// The outcome decides what happens next; the text in why serves messages and is empty on success.
struct Attempt {
    Outcome outcome = Outcome::Ok;
    std::string why;
};

// Corruption and a foreign schema mean the file can never work as it is; a refused write (no
// permission, a read-only folder) leaves reading; anything else (locked, full disk) may pass, so
// that file is left alone.
Outcome classify(int rc, bool schemaStep, bool writing) {
    // Extended result codes keep the primary code in the low byte: 1032, SQLITE_READONLY_DBMOVED,
    // becomes 8, SQLITE_READONLY.
    int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Outcome::Unusable;
    if (writing && (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM))
        return Outcome::CannotWrite;
    // A plain SQL error while setting up the schema, such as a missing column, means the tables
    // are not ours. Since Unusable gets the file moved aside by open(), pass schemaStep only where
    // an error proves that.
    if (schemaStep && primary == SQLITE_ERROR) return Outcome::Unusable;
    return Outcome::Failed;
}

Attempt failure(sqlite3* db, int rc, bool schemaStep, bool writing, std::string_view what) {
    // The message belongs to the connection's latest failed call, so this must run before another
    // call on db replaces it. Without a handle, the code's general text is used.
    std::string why = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return {classify(rc, schemaStep, writing), why};
}

// Runs a statement that yields at most one interesting text row (pragmas) or none.
Attempt runSingle(sqlite3* db, const char* sql, bool schemaStep, bool writing, std::string* firstColumn) {
    // Stores the first column of the first row and steps through the rest, so a statement runs to
    // its end. When no row comes, firstColumn keeps what the caller put there; callers pass an
    // empty string and test for that.
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        Attempt a = failure(db, rc, schemaStep, writing, sql);
        sqlite3_finalize(stmt);
        return a;
    }
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && firstColumn) {
        // SQLite's pointer is good only until the next step, hence the copy before the remaining
        // rows are run through.
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        *firstColumn = text ? reinterpret_cast<const char*>(text) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    Attempt a;
    // Built before the statement is finalized, while the connection still reports this step's
    // error.
    if (rc != SQLITE_DONE) a = failure(db, rc, schemaStep, writing, sql);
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

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    // Appends to the name itself, as SQLite names its companions: prefs.db gives prefs.db-wal,
    // where the path operator / would start a new folder level.
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Opening a FIFO waits for a writer, and SQLite opens its companions by name too, so nothing is
// opened until all of them are regular files or absent. Symbolic links are followed.
std::string irregularFile(const fs::path& file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::path p = withSuffix(file, suffix);
        struct stat st {};
        // A path that cannot be examined passes as absent; opening it later reports the reason.
        if (::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return p.string() + " is " + kindOf(st.st_mode) + ", not a regular file";
    }
    return {};
}

// Judged before SQLite touches the file: on closing, it deletes a -wal it could not use, and that
// should go aside with the rest. A missing or empty file is a new database; one that cannot be read
// here is left for SQLite to explain. Never blocks, whatever was put there since it was examined.
bool looksLikeSqlite(const fs::path& file) {
    // O_NONBLOCK keeps a FIFO from holding up the open, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat st {};
    char header[16] = {};
    ssize_t got = 0;
    // Checked again on the open descriptor, which cannot be swapped as a name can; anything but a
    // regular file is left unread.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    if (got <= 0) return true;
    // The 16 bytes include the terminating zero of the literal, which is part of SQLite's header.
    // A file of 10 bytes is too short to match and counts as foreign.
    return got == sizeof header && std::memcmp(header, "SQLite format 3", sizeof header) == 0;
}

// Returns the new name of the main file, or empty when it could not be moved.
fs::path moveAside(const fs::path& file, std::string& why) {
    std::error_code ec;
    fs::path base = withSuffix(file, ".corrupt-" + stampNow());
    fs::path aside = base;
    // A second move within the same second finds the name taken and tries the suffixes -2, -3 and
    // so on.
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = withSuffix(base, "-" + std::to_string(n));
    // The main file goes first: if it cannot be moved, its companions have not been touched
    // either.
    fs::rename(file, aside, ec);
    if (ec) {
        why = "cannot move " + file.string() + " to " + aside.string() + ": " + ec.message();
        return {};
    }
    for (const char* companion : {"-wal", "-shm"}) {
        fs::path from = withSuffix(file, companion);
        if (!fs::exists(from, ec)) continue;
        // The companions take the new main name plus their suffix, so SQLite still finds them if
        // the moved file is opened.
        fs::rename(from, withSuffix(aside, companion), ec);
        // A stale log beside a fresh database would be replayed into it, so it must not stay.
        if (ec && !fs::remove(from, ec)) {
            // The main file has moved by now, but the empty result makes open() give up instead of
            // creating a new database beside the old log.
            why = "cannot move or remove " + from.string() + ": " + ec.message();
            return {};
        }
    }
    return aside;
}

// A file name as an SQLite URI, every byte that could mean something there escaped.
std::string fileUri(const fs::path& file) {
    static const char* hex = "0123456789ABCDEF";
    // An absolute path gets an empty authority, so that one starting with "//" names no host.
    std::string uri = file.is_absolute() ? "file://" : "file:";
    // Read as unsigned, so bytes from 0x80 up index the hex table correctly. A question mark,
    // 0x3F, becomes %3F and cannot start the parameter list; a space becomes %20.
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Converting a double beyond float's range is undefined in C++, so such values become infinities:
// 1e39 reads as INFINITY. NaN fails both comparisons and passes through as NaN.
float storedFloat(double d) {
    if (d > FLT_MAX) return INFINITY;
    if (d < -FLT_MAX) return -INFINITY;
    return static_cast<float>(d);
}

// An empty view may carry a null pointer, which SQLite would bind as NULL rather than "".
void bindKey(sqlite3_stmt* stmt, std::string_view key) {
    // The length is given because a view need not be terminated, and SQLITE_TRANSIENT makes SQLite
    // copy the bytes, so the view need not outlive this call.
    sqlite3_bind_text(stmt, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Stateless steps that open, fill and close a SqlitePrefs by working on its members directly;
// loadLearning and saveItem use some of them after opening as well.
struct SqlitePrefsOpener {
    // Opens the file for writing and prepares it, stopping at the first failure. The handle and
    // statements made so far stay in prefs, so close() must run before another attempt.
    static Attempt attempt(SqlitePrefs& prefs) {
        if (!looksLikeSqlite(prefs.file_))
            return {Outcome::Unusable, "not an SQLite database"};
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        // NOMUTEX leaves the locking of the connection to mutex_.
        int rc = sqlite3_open_v2(prefs.file_.c_str(), &prefs.db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) return failure(prefs.db_, rc, false, true, "open");
        sqlite3_extended_result_codes(prefs.db_, 1);
        // Another running copy of the game may hold a write lock for a moment.
        sqlite3_busy_timeout(prefs.db_, 2000);

        std::string check;
        // The check answers with the single row "ok" or with rows of problems, of which the first
        // goes into the message.
        Attempt a = runSingle(prefs.db_, "PRAGMA quick_check", false, true, &check);
        if (a.outcome != Outcome::Ok) return a;
        if (check != "ok") return {Outcome::Unusable, "quick_check: " + check};
        // SQLite quietly opens a file it may not write read-only.
        if (sqlite3_db_readonly(prefs.db_, "main") == 1) return {Outcome::CannotWrite, "the file is read-only"};

        // An existing table named prefs with other columns passes this step; preparing the
        // statements below is what exposes it.
        a = runSingle(prefs.db_, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL)",
                      true, true, nullptr);
        if (a.outcome != Outcome::Ok) return a;

        // The parameters ?1 and ?2 are the key and value that bindKey and store() bind. Raising a
        // stored 5 to 3 leaves 5, raising it to 8 stores 8, and a stored value that is not a
        // number gives way to the new one.
        struct {
            sqlite3_stmt** stmt;
            const char* sql;
        } statements[] = {
            {&prefs.select_, "SELECT value FROM prefs WHERE key = ?1"},
            {&prefs.upsert_,
             "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
            {&prefs.delete_, "DELETE FROM prefs WHERE key = ?1"},
            // A value that is not a number is no record to keep.
            {&prefs.raise_,
             "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = CASE WHEN "
             "typeof(value) IN ('real', 'integer') AND value >= excluded.value THEN value ELSE excluded.value END"},
        };
        for (auto& s : statements) {
            // The persistent flag tells SQLite these statements are kept and reused. An error here
            // counts as a schema step, so a table of another shape makes the file unusable.
            rc = sqlite3_prepare_v3(prefs.db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            if (rc != SQLITE_OK) return failure(prefs.db_, rc, true, true, s.sql);
        }
        a = openLearning(prefs);
        if (a.outcome != Outcome::Ok) return a;
        // Only now that the file is known to be ours may its journal mode change.
        std::string mode;
        a = runSingle(prefs.db_, "PRAGMA journal_mode=WAL", false, true, &mode);
        if (a.outcome != Outcome::Ok) return a;
        if (mode != "wal")
            Log::warning("Preferences " + prefs.file_.string() + " use journal mode '" + mode + "' instead of WAL");
        // In WAL mode FULL syncs the log at each commit, so a stored record survives a power cut;
        // NORMAL could lose the latest ones.
        return runSingle(prefs.db_, "PRAGMA synchronous=FULL", false, true, nullptr);
    }

    // Copies every record into the session, and closes the file again: nothing will be written.
    static Attempt readAll(SqlitePrefs& prefs) {
        // A local handle is used so that prefs.db_ stays null, which is what later sends reads and
        // writes to the session layer.
        sqlite3* db = nullptr;
        Attempt a = openReadOnly(prefs.file_, false, db);
        std::error_code ec;
        // Reading a WAL database needs its shared-memory index, which a read-only folder or a full
        // disk cannot take. Without a -wal, nothing is missed by reading the file as it stands.
        // An empty one, as a failed open on a full disk leaves, holds nothing either.
        fs::path wal = withSuffix(prefs.file_, "-wal");
        // A log whose size cannot be read counts as holding data, so the immutable way is not
        // taken on a guess.
        bool logged = fs::exists(wal, ec) && !(fs::file_size(wal, ec) == 0 && !ec);
        // Immutable tells SQLite that the file will not change, so it neither locks it nor looks
        // at a log. With data in the -wal that would miss committed records, hence the condition.
        if ((a.outcome == Outcome::CannotWrite || a.outcome == Outcome::Failed) && !logged) {
            sqlite3_close_v2(db);
            db = nullptr;
            a = openReadOnly(prefs.file_, true, db);
        }
        if (a.outcome == Outcome::Ok) a = copyRecords(prefs, db);
        if (a.outcome == Outcome::Ok) a = copyLearning(prefs, db);
        sqlite3_close_v2(db);
        return a;
    }

    static Attempt openReadOnly(const fs::path& file, bool immutable, sqlite3*& db) {
        // The name is read as a URI only when a parameter has to be passed; otherwise it is a
        // plain path and needs no escaping.
        int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
        std::string name = immutable ? fileUri(file) + "?immutable=1" : file.string();
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        // Nothing is to be written here, so a file that cannot be opened classifies as Failed;
        // readAll retries on that as well as on CannotWrite.
        if (rc != SQLITE_OK) return failure(db, rc, false, false, "open read-only");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 2000);
        std::string check;
        // Read-only, yet SQLite's refusal to set up the index comes as a write error.
        Attempt a = runSingle(db, "PRAGMA quick_check", false, !immutable, &check);
        if (a.outcome == Outcome::Ok && check != "ok") a = {Outcome::Unusable, "quick_check: " + check};
        return a;
    }

    static Attempt copyRecords(SqlitePrefs& prefs, sqlite3* db) {
        std::string found;
        Attempt a = runSingle(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", false,
                              false, &found);
        if (a.outcome != Outcome::Ok || found.empty()) return a;  // an empty file holds no records
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            a = failure(db, rc, true, false, "SELECT key, value FROM prefs");
            sqlite3_finalize(stmt);
            return a;
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The byte count is asked for after the text, as SQLite requires for it to match the
            // converted value, and it keeps keys with embedded zero bytes whole.
            std::string k(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
            int type = sqlite3_column_type(stmt, 1);
            if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
                prefs.session_[k] = storedFloat(sqlite3_column_double(stmt, 1));
            else
                Log::warning("Preference '" + k + "' in " + prefs.file_.string() + " is not a number");
        }
        if (rc != SQLITE_DONE) a = failure(db, rc, false, false, "SELECT key, value FROM prefs");
        sqlite3_finalize(stmt);
        return a;
    }

    // Defined further down, after the table definitions and helpers they need.
    static Attempt openLearning(SqlitePrefs& prefs);
    static Attempt prepareLearning(SqlitePrefs& prefs);
    // Inside the caller's transaction: the tables and their version, all of them or none.
    static Attempt migrateLearning(SqlitePrefs& prefs);
    static Attempt copyLearning(SqlitePrefs& prefs, sqlite3* db);
    static bool readLearning(sqlite3* db, LearningRecords& out, std::string& why);

    // Finalizes the statements before closing, as the connection would otherwise linger until they
    // are gone. Finalizing or closing null does nothing, so with the pointers cleared a second
    // call, such as the destructor's, is harmless. The session layer is left alone.
    static void close(SqlitePrefs& prefs) {
        for (sqlite3_stmt** s : {&prefs.select_, &prefs.upsert_, &prefs.raise_, &prefs.delete_, &prefs.upsertItem_, &prefs.insertReview_}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        sqlite3_close_v2(prefs.db_);
        prefs.db_ = nullptr;
    }
};

// Returns a store that writes to the file, one that only shows its records, or null when neither
// works. Null comes with a logged reason, and the caller owns the result.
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
        if (std::string why = irregularFile(file); !why.empty()) {
            Log::error("Cannot open preferences " + file.string() + ": " + why);
            return nullptr;
        }

        Attempt a = SqlitePrefsOpener::attempt(*prefs);
        if (a.outcome == Outcome::Unusable) {
            // Closing first lets go of the file before it is renamed and leaves empty handles for
            // the second attempt.
            SqlitePrefsOpener::close(*prefs);
            std::string why;
            fs::path aside = moveAside(file, why);
            if (aside.empty()) {
                Log::error("Preferences " + file.string() + " are unusable (" + a.why + ") and " + why);
                return nullptr;
            }
            Log::warning("Preferences " + file.string() + " were unusable (" + a.why + "); moved them to " +
                         aside.string() + " and started afresh");
            // This is the only retry: a second Unusable falls through to the error below.
            a = SqlitePrefsOpener::attempt(*prefs);
        }
        // A full disk, or a lock that outlasts the wait, may still leave the file readable: its
        // records show, read-only, rather than none at all.
        bool stored = fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
        // With no file on disk there is nothing to show read-only, so a refused creation counts as
        // a plain failure.
        if (a.outcome == Outcome::CannotWrite && !fs::exists(file, ec)) {
            a.outcome = Outcome::Failed;
        } else if (a.outcome == Outcome::CannotWrite || (a.outcome == Outcome::Failed && stored)) {
            SqlitePrefsOpener::close(*prefs);
            // Saved before the next attempt overwrites it; the messages give this as the reason
            // nothing is saved.
            std::string notWritable = a.why;
            a = SqlitePrefsOpener::readAll(*prefs);
            if (a.outcome == Outcome::Ok) {
                size_t n = prefs->session_.size();
                Log::warning("Preferences " + file.string() + " cannot be written (" + notWritable + "); showing the " +
                             std::to_string(n) + (n == 1 ? " stored record" : " stored records") +
                             ", and nothing is saved this session");
                prefs->cannotSave(file.string() + " cannot be written: " + notWritable);
                return prefs;
            }
            a.why = notWritable + "; reading it read-only failed too: " + a.why;
        }
        if (a.outcome != Outcome::Ok) {
            Log::error("Cannot open preferences " + file.string() + ": " + a.why);
            SqlitePrefsOpener::close(*prefs);
            return nullptr;
        }
        return prefs;
    } catch (const std::exception& e) {
        // Path handling and allocation may throw; the unwinding has already destroyed prefs, whose
        // destructor closes the database.
        Log::error("Cannot open preferences " + file.string() + ": " + e.what());
        return nullptr;
    }
}

SqlitePrefs::~SqlitePrefs() { SqlitePrefsOpener::close(*this); }

// Needs mutex_ held. An empty optional marks a key as deleted, which hides a record the file still
// has; removing the entry instead would bring that record back into view.
void SqlitePrefs::keepForSession(std::string_view key, std::optional<float> value) {
    auto it = session_.find(key);
    if (it == session_.end())
        session_.emplace(std::string(key), value);
    else
        it->second = value;
}

float SqlitePrefs::getFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    return getUnlocked(key, defaultValue);
}

// Needs mutex_ held. The session entry wins over the file, and one marked deleted gives the
// default, as do a missing record, a failed read and a value that is not a number.
float SqlitePrefs::getUnlocked(std::string_view key, float defaultValue) const {
    if (auto it = session_.find(key); it != session_.end()) return it->second.value_or(defaultValue);
    if (!db_) return defaultValue;
    // A statement must be reset before it can be bound again.
    sqlite3_reset(select_);
    bindKey(select_, key);
    int rc = sqlite3_step(select_);
    float result = defaultValue;
    if (rc == SQLITE_ROW) {
        int type = sqlite3_column_type(select_, 0);
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
            result = storedFloat(sqlite3_column_double(select_, 0));
        else
            Log::warning("Preference '" + std::string(key) + "' in " + file_.string() + " is not a number");
    } else if (rc != SQLITE_DONE) {
        Log::error("Cannot read preference '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    }
    // Ends the read. A statement left standing on its row would keep a read transaction open, so
    // the value is taken out beforehand.
    sqlite3_reset(select_);
    return result;
}

bool SqlitePrefs::hasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return hasUnlocked(key);
}

// Needs mutex_ held. A record counts as present even if its value is not a number, in which case
// getUnlocked still answers with the default; a failed read counts as absent.
bool SqlitePrefs::hasUnlocked(std::string_view key) const {
    if (auto it = session_.find(key); it != session_.end()) return it->second.has_value();
    if (!db_) return false;
    sqlite3_reset(select_);
    bindKey(select_, key);
    int rc = sqlite3_step(select_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::error("Cannot read preference '" + std::string(key) + "': " + sqlite3_errmsg(db_));
    sqlite3_reset(select_);
    return rc == SQLITE_ROW;
}

bool SqlitePrefs::setFloat(std::string_view key, float value) { return store(upsert_, key, value, false); }

// Stores the value only if it is higher than the record: with 7 stored, raising to 5 succeeds and
// leaves 7.
bool SqlitePrefs::raiseFloat(std::string_view key, float value) { return store(raise_, key, value, true); }

// Returns true only when the file took the value; otherwise the session layer keeps it and the
// result is false. Without a database the statement is null and is not touched.
bool SqlitePrefs::store(sqlite3_stmt* statement, std::string_view key, float value, bool raise) {
    // SQLite binds NaN as NULL, which the NOT NULL column refuses, and NaN has no order for
    // raising to compare.
    if (std::isnan(value)) {
        Log::error("Preference '" + std::string(key) + "' not stored: the value is NaN");
        return false;
    }
    // Carries the error text out of the locked block, so logging and cannotSave run without the
    // mutex. Still empty at the end, it means there was no database to write to.
    std::string refused;
    {
        std::lock_guard lock(mutex_);
        // A record this session could not save earlier goes to the file with this one.
        if (auto it = session_.find(key); raise && it != session_.end() && it->second) value = std::max(value, *it->second);
        if (db_) {
            sqlite3_reset(statement);
            bindKey(statement, key);
            sqlite3_bind_double(statement, 2, value);
            int rc = sqlite3_step(statement);
            // Copied at once, before further calls on the connection can replace the message.
            if (rc != SQLITE_DONE) refused = sqlite3_errmsg(db_);
            sqlite3_reset(statement);
            if (rc == SQLITE_DONE) {
                // The file is now up to date, and a session entry left behind, or a deletion mark,
                // would hide what was just written.
                if (auto it = session_.find(key); it != session_.end()) session_.erase(it);
                return true;
            }
        }
        // What this session keeps goes up too, from the record the file or the session holds.
        if (raise && hasUnlocked(key)) value = std::max(value, getUnlocked(key, value));
        // If the file holds 7 and refuses a raise to 5, value has become 7 by here, so the session
        // shows no less than the file. A plain set keeps the value as given.
        keepForSession(key, value);
    }
    if (refused.empty()) return false;  // read-only: said once, at open
    Log::error("Cannot store preference '" + std::string(key) + "' (" + refused + "); it is kept for this session only");
    cannotSave("cannot store preference '" + std::string(key) + "' in " + file_.string() + ": " + refused);
    return false;
}

// Returns true when the file no longer holds the key, which includes a key it never had, as a
// DELETE that matches no row succeeds too.
bool SqlitePrefs::deleteKey(std::string_view key) {
    std::string refused;
    {
        std::lock_guard lock(mutex_);
        if (db_) {
            sqlite3_reset(delete_);
            bindKey(delete_, key);
            int rc = sqlite3_step(delete_);
            if (rc != SQLITE_DONE) refused = sqlite3_errmsg(db_);
            sqlite3_reset(delete_);
            if (rc == SQLITE_DONE) {
                if (auto it = session_.find(key); it != session_.end()) session_.erase(it);
                return true;
            }
        } else if (auto it = session_.find(key); it == session_.end() || !it->second) {
            // Without a database the session layer holds all there is, so a key that is missing or
            // already marked deleted needs no further work.
            return true;
        }
        // The record is still in the file or was copied from it, so a deletion mark hides it for
        // the rest of the session.
        keepForSession(key, std::nullopt);
    }
    if (refused.empty()) return false;
    Log::error("Cannot delete preference '" + std::string(key) + "' (" + refused + "); it is gone for this session only");
    cannotSave("cannot delete preference '" + std::string(key) + "' in " + file_.string() + ": " + refused);
    return false;
}

// ---- Learning: items and answers ------------------------------------------------------------

namespace {

// The last statement in kLearningTables writes this same number as a literal, so the two must
// change together.
constexpr int kLearningSchema = 1;

// Run in order by migrateLearning; the version row comes last because it needs the first table.
// Existing tables and rows are left as they are, so running the list again changes nothing. SQLite
// assigns seq on insertion, and readLearning sorts the answers by it.
const char* const kLearningTables[] = {
    "CREATE TABLE IF NOT EXISTS schema_versions (part TEXT PRIMARY KEY NOT NULL, version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS learning_items (id TEXT PRIMARY KEY NOT NULL, mode TEXT NOT NULL, "
    "level TEXT NOT NULL, front TEXT NOT NULL, back TEXT NOT NULL, extra TEXT NOT NULL, "
    "stability REAL NOT NULL, difficulty REAL NOT NULL, first_seen INTEGER NOT NULL, "
    "last_review INTEGER NOT NULL, due INTEGER NOT NULL, reps INTEGER NOT NULL, lapses INTEGER NOT NULL, "
    "introduced_day INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS learning_reviews (seq INTEGER PRIMARY KEY, item_id TEXT NOT NULL, "
    "time INTEGER NOT NULL, right INTEGER NOT NULL, seconds REAL NOT NULL, mode TEXT NOT NULL, "
    "pace INTEGER NOT NULL, grade INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS learning_reviews_by_time ON learning_reviews (time)",
    "INSERT OR IGNORE INTO schema_versions (part, version) VALUES ('learning', 1)",
};

std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    // The explicit length keeps embedded zero bytes; a NULL column reads as an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // Unlike an empty view's data(), c_str() is never null, so an empty string is stored as "" and
    // satisfies the NOT NULL columns.
    sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The schema version of the learning tables in `db`; 0 when they are not there.
int learningVersion(sqlite3* db) {
    // The outcomes are not looked at: a query that fails before giving a row leaves its string
    // empty, so that reads as version 0 too.
    std::string found;
    runSingle(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'schema_versions'", false, false,
              &found);
    if (found.empty()) return 0;
    std::string version;
    runSingle(db, "SELECT version FROM schema_versions WHERE part = 'learning'", false, false, &version);
    return version.empty() ? 0 : std::atoi(version.c_str());
}

void mergeLearning(LearningRecords& into, const std::map<std::string, LearnItem, std::less<>>& items,
                   const std::vector<LearnReview>& reviews) {
    // Session items replace the file's item of the same id in place, and new ones go to the end:
    // a, b merged with a changed b and a c gives a, changed b, c. The index map spares a search
    // through the list for each one.
    if (!items.empty()) {
        std::map<std::string, size_t, std::less<>> at;
        for (size_t i = 0; i < into.items.size(); ++i) at[into.items[i].id] = i;
        for (const auto& [id, item] : items) {
            if (auto it = at.find(id); it != at.end())
                into.items[it->second] = item;
            else
                into.items.push_back(item);
        }
    }
    into.reviews.insert(into.reviews.end(), reviews.begin(), reviews.end());
}

}  // namespace

// Sorts the file into three cases: newer tables are copied into the session and not written,
// current ones get their statements prepared, and a file without them is left as it is with
// upsertItem_ null.
Attempt SqlitePrefsOpener::openLearning(SqlitePrefs& prefs) {
    int version = learningVersion(prefs.db_);
    if (version > kLearningSchema) {
        // A later game's tables: read them, write nothing into them.
        Log::warning("Learning records in " + prefs.file_.string() + " have schema version " + std::to_string(version) +
                     ", newer than this game's " + std::to_string(kLearningSchema) + "; they are shown, not saved");
        prefs.learningWritable_ = false;
        LearningRecords rows;
        std::string why;
        // A newer schema may lack a column asked for here; the rows are then dropped and opening
        // goes on.
        if (readLearning(prefs.db_, rows, why)) {
            for (LearnItem& item : rows.items) prefs.learningItems_[item.id] = std::move(item);
            prefs.learningReviews_ = std::move(rows.reviews);
        }
        prefs.cannotSave(prefs.file_.string() + " holds learning records of a newer version");
        // Still a success, because the preferences in the same file remain writable.
        return {};
    }
    // A file from before these tables gains them with its first answer (prepareLearning), so that
    // opening changes nothing in it.
    if (version == kLearningSchema) return prepareLearning(prefs);
    return {};
}

Attempt SqlitePrefsOpener::prepareLearning(SqlitePrefs& prefs) {
    // On a known id the wording, mode, level and first_seen stay as first stored, while the
    // progress fields and extra are updated. The parameter numbers must match the binding order in
    // saveItem.
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&prefs.upsertItem_,
         "INSERT INTO learning_items (id, mode, level, front, back, extra, stability, difficulty, first_seen, "
         "last_review, due, reps, lapses, introduced_day) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
         "?13, ?14) ON CONFLICT (id) DO UPDATE SET stability = excluded.stability, difficulty = excluded.difficulty, "
         "last_review = excluded.last_review, due = excluded.due, reps = excluded.reps, lapses = excluded.lapses, "
         "introduced_day = excluded.introduced_day, extra = excluded.extra"},
        {&prefs.insertReview_,
         "INSERT INTO learning_reviews (item_id, time, right, seconds, mode, pace, grade) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
    };
    for (auto& st : statements) {
        int rc = sqlite3_prepare_v3(prefs.db_, st.sql, -1, SQLITE_PREPARE_PERSISTENT, st.stmt, nullptr);
        // Preparing fails when a table is missing, so the tables must exist first; at opening,
        // such an error marks the file unusable.
        if (rc != SQLITE_OK) return failure(prefs.db_, rc, true, true, st.sql);
    }
    return {};
}

Attempt SqlitePrefsOpener::migrateLearning(SqlitePrefs& prefs) {
    for (const char* sql : kLearningTables) {
        // Not flagged as a schema step: a failure here comes while an answer is being saved and
        // must not condemn the file.
        Attempt a = runSingle(prefs.db_, sql, false, true, nullptr);
        if (a.outcome != Outcome::Ok) return a;
    }
    // Comes after the tables, which this connection can already see although they are not
    // committed yet.
    return prepareLearning(prefs);
}

// Appends items and answers to out. No learning tables counts as success with nothing read. On
// failure the rows read so far stay in out: loadLearning goes on with them, while the other
// callers discard them.
bool SqlitePrefsOpener::readLearning(sqlite3* db, LearningRecords& out, std::string& why) {
    if (learningVersion(db) == 0) return true;
    sqlite3_stmt* stmt = nullptr;
    // An upsert keeps a row's rowid, so items come back in the order they were first saved. The
    // column order here must match the indexes read below.
    const char* items =
        "SELECT id, mode, level, front, back, extra, stability, difficulty, first_seen, last_review, due, reps, "
        "lapses, introduced_day FROM learning_items ORDER BY rowid";
    const char* reviews =
        "SELECT item_id, time, right, seconds, mode, pace, grade FROM learning_reviews ORDER BY seq";
    // If preparing fails, stmt stays null, the loop is skipped and the error in rc reaches the
    // check after it.
    int rc = sqlite3_prepare_v2(db, items, -1, &stmt, nullptr);
    while (stmt && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        LearnItem it;
        it.id = columnText(stmt, 0);
        it.mode = columnText(stmt, 1);
        it.level = columnText(stmt, 2);
        it.front = columnText(stmt, 3);
        it.back = columnText(stmt, 4);
        it.extra = columnText(stmt, 5);
        it.stability = sqlite3_column_double(stmt, 6);
        it.difficulty = sqlite3_column_double(stmt, 7);
        it.firstSeen = sqlite3_column_int64(stmt, 8);
        it.lastReview = sqlite3_column_int64(stmt, 9);
        it.due = sqlite3_column_int64(stmt, 10);
        it.reps = sqlite3_column_int(stmt, 11);
        it.lapses = sqlite3_column_int(stmt, 12);
        it.introducedDay = sqlite3_column_int(stmt, 13);
        out.items.push_back(std::move(it));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        why = std::string("reading learning_items: ") + sqlite3_errmsg(db);
        return false;
    }
    stmt = nullptr;
    rc = sqlite3_prepare_v2(db, reviews, -1, &stmt, nullptr);
    while (stmt && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        LearnReview r;
        r.itemId = columnText(stmt, 0);
        r.time = sqlite3_column_int64(stmt, 1);
        r.right = sqlite3_column_int(stmt, 2) != 0;
        r.seconds = static_cast<float>(sqlite3_column_double(stmt, 3));
        r.mode = columnText(stmt, 4);
        r.pace = sqlite3_column_int(stmt, 5);
        r.grade = sqlite3_column_int(stmt, 6);
        out.reviews.push_back(std::move(r));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        why = std::string("reading learning_reviews: ") + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

Attempt SqlitePrefsOpener::copyLearning(SqlitePrefs& prefs, sqlite3* db) {
    LearningRecords rows;
    std::string why;
    // Records that cannot be read are not worth losing the preferences over.
    if (!readLearning(db, rows, why)) {
        Log::warning("Learning records in " + prefs.file_.string() + " cannot be read: " + why);
        return {};
    }
    // The id is read for the map key before the assignment moves the item's contents away. With
    // db_ null, these containers are what loadLearning returns.
    for (LearnItem& item : rows.items) prefs.learningItems_[item.id] = std::move(item);
    prefs.learningReviews_ = std::move(rows.reviews);
    return {};
}

LearningRecords SqlitePrefs::loadLearning() const {
    std::lock_guard lock(mutex_);
    LearningRecords out;
    // When the file has a newer schema its rows were copied into the session at opening; reading
    // them again here would list each answer twice.
    if (db_ && learningWritable_) {
        std::string why;
        if (!SqlitePrefsOpener::readLearning(db_, out, why)) Log::error("Cannot read learning records: " + why);
    }
    mergeLearning(out, learningItems_, learningReviews_);
    return out;
}

// Writes the item and, if given, its answer in one transaction, so neither is stored without the
// other. Returns true only after the commit; otherwise both are kept for the session.
bool SqlitePrefs::saveItem(const LearnItem& item, const LearnReview* answer) {
    std::string refused;
    {
        std::lock_guard lock(mutex_);
        if (db_ && learningWritable_) {
            // IMMEDIATE takes the write lock at the start, so the wait for another writer happens
            // here and not halfway through.
            bool ok = runSingle(db_, "BEGIN IMMEDIATE", false, true, nullptr).outcome == Outcome::Ok;
            // A null statement means the tables were not there at opening. They are created inside
            // this same transaction, so a failed save leaves no half-made schema behind.
            if (ok && !upsertItem_) ok = SqlitePrefsOpener::migrateLearning(*this).outcome == Outcome::Ok;
            if (ok) {
                sqlite3_reset(upsertItem_);
                bindText(upsertItem_, 1, item.id);
                bindText(upsertItem_, 2, item.mode);
                bindText(upsertItem_, 3, item.level);
                bindText(upsertItem_, 4, item.front);
                bindText(upsertItem_, 5, item.back);
                bindText(upsertItem_, 6, item.extra);
                sqlite3_bind_double(upsertItem_, 7, item.stability);
                sqlite3_bind_double(upsertItem_, 8, item.difficulty);
                sqlite3_bind_int64(upsertItem_, 9, item.firstSeen);
                sqlite3_bind_int64(upsertItem_, 10, item.lastReview);
                sqlite3_bind_int64(upsertItem_, 11, item.due);
                sqlite3_bind_int(upsertItem_, 12, item.reps);
                sqlite3_bind_int(upsertItem_, 13, item.lapses);
                sqlite3_bind_int(upsertItem_, 14, item.introducedDay);
                ok = sqlite3_step(upsertItem_) == SQLITE_DONE;
                sqlite3_reset(upsertItem_);
            }
            if (ok && answer) {
                sqlite3_reset(insertReview_);
                bindText(insertReview_, 1, answer->itemId);
                sqlite3_bind_int64(insertReview_, 2, answer->time);
                sqlite3_bind_int(insertReview_, 3, answer->right ? 1 : 0);
                sqlite3_bind_double(insertReview_, 4, answer->seconds);
                bindText(insertReview_, 5, answer->mode);
                sqlite3_bind_int(insertReview_, 6, answer->pace);
                sqlite3_bind_int(insertReview_, 7, answer->grade);
                ok = sqlite3_step(insertReview_) == SQLITE_DONE;
                sqlite3_reset(insertReview_);
            }
            if (ok) ok = runSingle(db_, "COMMIT", false, true, nullptr).outcome == Outcome::Ok;
            if (ok) {
                // The file now has the latest state of the item, and an older session copy would
                // override it in loadLearning. Answers kept after earlier failures stay in
                // learningReviews_ and are still appended there.
                learningItems_.erase(item.id);
                return true;
            }
            // Read before the rollback, which would replace the message.
            refused = sqlite3_errmsg(db_);
            // Autocommit is off only while a transaction is open. A failed BEGIN, or an error
            // after which SQLite rolled back by itself, leaves nothing to undo.
            if (!sqlite3_get_autocommit(db_)) runSingle(db_, "ROLLBACK", false, true, nullptr);
            // A migration rolled back leaves statements on tables that are gone.
            if (learningVersion(db_) == 0)
                for (sqlite3_stmt** st : {&upsertItem_, &insertReview_}) {
                    // Cleared pointers send the next saveItem through migrateLearning again.
                    sqlite3_finalize(*st);
                    *st = nullptr;
                }
        }
        // Reached when the write failed and also when writing was not possible at all, so the
        // session goes on with the new state either way.
        learningItems_[item.id] = item;
        if (answer) learningReviews_.push_back(*answer);
    }
    if (refused.empty()) return false;  // read-only or a newer schema: said once, at open
    Log::error("Cannot store the answer to '" + item.front + "' (" + refused + "); it is kept for this session only");
    cannotSave("cannot store learning records in " + file_.string() + ": " + refused);
    return false;
}

}  // namespace zy
