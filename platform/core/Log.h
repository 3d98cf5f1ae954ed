#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

enum class LogLevel { Info, Warning, Error };

// One line per message: "YYYY-MM-DD HH:MM:SS.mmm LEVEL message", to stderr and, once a file is set,
// appended to the user's log file. Tests may add a sink to see what was logged.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view message)>;

    static void info(std::string_view message) { write(LogLevel::Info, message); }
    static void warning(std::string_view message) { write(LogLevel::Warning, message); }
    static void error(std::string_view message) { write(LogLevel::Error, message); }
    static void write(LogLevel level, std::string_view message);
    // Text for the person at the terminal, to stderr only, in one piece: a line logged by another
    // thread meanwhile comes before or after it, never inside.
    static void toTerminal(std::string_view text);

    // Opens (appending) the log file; returns false and keeps logging to stderr when it cannot.
    static bool setFile(const std::string& path);
    static void closeFile();
    static void setStderr(bool on);
    // Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);
    static const char* levelName(LogLevel level);
};

// Captures every line logged while it lives (tests).
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string message;
    };
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<Line>& lines() const { return lines_; }
    int count(LogLevel level) const;
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    int id_;
    bool quiet_;
};

}  // namespace zy
