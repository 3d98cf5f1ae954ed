#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace zy {

class Runtime;

// A headless script: one command a line, '#' starts a comment. The format is documented in
// docs/script-format.md. Commands run in order against a runtime whose frames the runner drives.
struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

struct ScriptResult {
    bool ok = true;
    std::vector<std::string> failures;  // "file:line: message"
    int framesRun = 0;
};

class ScriptRunner {
public:
    explicit ScriptRunner(Runtime& runtime, float frameTime = 1.0f / 60.0f);

    // Parses; false (with every syntax problem in *error) when the script is malformed.
    bool loadText(const std::string& text, const std::string& name, std::string* error);
    bool loadFile(const std::filesystem::path& file, std::string* error);
    const std::vector<ScriptCommand>& commands() const { return commands_; }

    // Runs every command; a failed expectation is recorded and the script goes on, so one run shows
    // every difference. Stops early when the game quits.
    ScriptResult run();

    // Where dump output goes (stdout by default).
    void setOutput(std::ostream& out) { out_ = &out; }
    // Renders the current frame into a file; unset when there is no renderer.
    std::function<bool(const std::string& file)> screenshot;

    // Splits a line into words; "double quoted" words may hold spaces and \" escapes.
    static bool splitWords(const std::string& line, std::vector<std::string>& out, std::string* error);

private:
    bool execute(const ScriptCommand& c, ScriptResult& result);
    void step(int frames, ScriptResult& result);
    std::string where(const ScriptCommand& c) const;

    Runtime* rt_;
    float frameTime_;
    std::string name_;
    std::vector<ScriptCommand> commands_;
    std::ostream* out_;
};

}  // namespace zy
