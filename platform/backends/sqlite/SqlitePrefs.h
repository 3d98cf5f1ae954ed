#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // and a fresh one started. Only regular files are opened: anything else there (a FIFO, a
    // device, a folder), also in place of a -wal, -shm or -journal, is left alone. A file that reads
    // but cannot be written opens read-only: its records show, and the store reports cannotSave.
    // nullptr, after logging an error, when no store could be opened.
    static std::unique_ptr<SqlitePrefs> open(const std::filesystem::path& file);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    float getFloat(std::string_view key, float defaultValue) const override;
    bool hasKey(std::string_view key) const override;
    // A write the file refuses (a full disk, a broken table) is logged, reported through
    // cannotSave and kept for this session.
    bool setFloat(std::string_view key, float value) override;
    bool deleteKey(std::string_view key) override;
    // Items and answers live in tables of their own (learning_items, learning_reviews) beside
    // prefs, versioned in schema_versions; a file from before them gains them at open.
    LearningRecords loadLearning() const override;
    bool saveItem(const LearnItem& item, const LearnReview* answer) override;
    // In one statement, so that of two games on one file the higher record stays.
    bool raiseFloat(std::string_view key, float value) override;

    const std::filesystem::path& file() const { return file_; }
    // Opened read-only: the file's records as they were at open, with this session's changes.
    bool readOnly() const { return db_ == nullptr; }

private:
    friend struct SqlitePrefsOpener;
    SqlitePrefs() = default;
    // Keeps a change the file did not take; nullopt for a deletion.
    void keepForSession(std::string_view key, std::optional<float> value);
    bool store(sqlite3_stmt* statement, std::string_view key, float value, bool raise);
    // With mutex_ held.
    float getUnlocked(std::string_view key, float defaultValue) const;
    bool hasUnlocked(std::string_view key) const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* raise_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* upsertItem_ = nullptr;
    sqlite3_stmt* insertReview_ = nullptr;
    // Learning this session could not save (a read-only file, a newer schema, a refused write).
    std::map<std::string, LearnItem, std::less<>> learningItems_;
    std::vector<LearnReview> learningReviews_;
    bool learningWritable_ = true;
    // What this session knows better than the file; read before it.
    std::map<std::string, std::optional<float>, std::less<>> session_;
    mutable std::mutex mutex_;  // the prepared statements and session_ are shared state
};

}  // namespace zy
