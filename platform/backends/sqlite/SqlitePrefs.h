#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/services/Prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zy {

// Preferences in an SQLite file, one row per key. Every setFloat is its own committed transaction
// (WAL, synchronous=FULL), so a value survives a crash as soon as the call returns.
class SqlitePrefs : public Prefs {
public:
    // Creates the parent directories and the file when missing. A file that is not a usable
    // preference database is moved aside to "<file>.corrupt-<timestamp>" (with its -wal and -shm)
    // and a fresh one started. nullptr, after logging an error, when no store could be opened.
    static std::unique_ptr<SqlitePrefs> open(const std::filesystem::path& file);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    float getFloat(std::string_view key, float defaultValue) const override;
    bool hasKey(std::string_view key) const override;
    bool setFloat(std::string_view key, float value) override;
    bool deleteKey(std::string_view key) override;

    const std::filesystem::path& file() const { return file_; }

private:
    friend struct SqlitePrefsOpener;
    SqlitePrefs() = default;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    mutable std::mutex mutex_;  // the prepared statements are shared state
};

}  // namespace zy
