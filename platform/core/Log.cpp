/*
 * Turns each message into one timestamped line for stderr and an optional file, then passes the
 * bare message to the registered sinks. The destinations live in one shared state, and its mutex
 * is held for the whole of a write, so lines from different threads do not mix. LogCapture plugs
 * in as a sink and collects messages in memory until it is destroyed.
 */
#include "platform/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

namespace zy {
namespace {

struct LogState {
    std::mutex mutex;  // speech and download threads may log
    FILE* file = nullptr;
    bool toStderr = true;
    int nextId = 1;
    std::map<int, Log::Sink> sinks;
};

LogState& state() {
    // Built on first use, so code running during static initialisation can already log.
    static LogState s;
    return s;
}

std::string timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Milliseconds within the current second: a count of 1700000000123 gives 123.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

}  // namespace

const char* Log::levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view message) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::string line = timestamp() + " " + levelName(level) + " " + std::string(message) + "\n";
    if (s.toStderr) std::fputs(line.c_str(), stderr);
    if (s.file) {
        std::fputs(line.c_str(), s.file);
        // Flushed per line, so what was logged survives a later crash of the process.
        std::fflush(s.file);
    }
    // Sinks run in id order with the mutex held, so a sink must not call back into Log: it would
    // lock the same mutex again.
    for (auto& [id, sink] : s.sinks) sink(level, message);
}

void Log::toTerminal(std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool Log::setFile(const std::string& path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The old file is closed first, so a failed open leaves no file and write() skips that step.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::closeFile() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

void Log::setStderr(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.toStderr = on;
}

int Log::addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
    // The sink holds `this`, so the destructor must remove it; the text is copied because the view
    // may not outlive the call.
    id_ = Log::addSink([this](LogLevel level, std::string_view m) { lines_.push_back({level, std::string(m)}); });
    if (quiet_) Log::setStderr(false);
}

LogCapture::~LogCapture() {
    Log::removeSink(id_);
    if (quiet_) Log::setStderr(true);
}

int LogCapture::count(LogLevel level) const {
    int n = 0;
    for (auto& l : lines_) n += l.level == level;
    return n;
}

bool LogCapture::contains(std::string_view text) const {
    for (auto& l : lines_)
        if (l.message.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace zy
