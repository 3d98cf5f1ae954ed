/*
 * Writes input events as script lines that ScriptRunner can load and replay. Each event becomes
 * one command, and the frames counted in pending_ are written ahead of it, so a replay runs the
 * same number of frames between inputs. finish() must come last to write the frames after the
 * final event.
 */
#include "app/ScriptRecorder.h"

#include <ostream>

#include "platform/core/FloatText.h"

namespace zy {
namespace {

// The shortest text that reads back as the same float, so a replayed pointer lands where it was.
std::string num(float v) {
    // The fallback keeps a number in place, as a missing word would break the command's word
    // count.
    std::string s = formatShortest(v);
    return s.empty() ? std::string("0") : s;
}

std::string point(Vec2 p) { return num(p.x) + " " + num(p.y); }

// A script word: quoted when it holds a space or a quote.
std::string word(const std::string& s) {
    // An empty name is quoted too, or the word would vanish from the line.
    if (!s.empty() && s.find_first_of(" \t\"\\#") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The leading space lets the name be appended straight to the verb. Null marks a button scripts
// cannot name.
const char* mouseButtonName(int code) {
    switch (code) {
        case 0: return "";
        case 1: return " right";
        case 2: return " middle";
        default: return nullptr;
    }
}

// Only exact unit steps get a name; others are written as two numbers, which navigate also reads.
std::string direction(Vec2 d) {
    if (d.x == -1 && d.y == 0) return "left";
    if (d.x == 1 && d.y == 0) return "right";
    if (d.x == 0 && d.y == 1) return "up";
    if (d.x == 0 && d.y == -1) return "down";
    return point(d);
}

}  // namespace

std::string ScriptRecorder::line(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::Axis: return "axis " + word(e.name) + " " + num(e.value);
        case K::ButtonDown: return "press " + word(e.name);
        case K::ButtonUp: return "release " + word(e.name);
        case K::KeyDown: return "key-press " + std::to_string(e.code);
        case K::KeyUp: return "key-release " + std::to_string(e.code);
        case K::PointerMove: return "pointer " + point(e.point);
        case K::PointerDown: {
            const char* b = mouseButtonName(e.code);
            if (!b) return {};
            // Only the left button can carry a position, because the script's X Y form has no
            // place for a button name.
            return e.code == 0 && e.placed ? "mouse-down " + point(e.point) : std::string("mouse-down") + b;
        }
        case K::PointerUp: {
            const char* b = mouseButtonName(e.code);
            return b ? std::string("mouse-up") + b : std::string();
        }
        case K::Touches: return "touches " + std::to_string(e.code);
        case K::Navigate: return "navigate " + direction(e.point);
        case K::Select: return "select " + word(e.name);
    }
    return {};
}

void ScriptRecorder::flushFrames() {
    if (pending_ > 0) *out_ << "frames " << pending_ << "\n";
    pending_ = 0;
}

void ScriptRecorder::queued(const InputEvent& e) {
    std::string l = line(e);
    // Leaves pending_ alone, so the frames around a skipped event merge into one count.
    if (l.empty()) return;
    flushFrames();
    *out_ << l << "\n";
    // Flushing after each event keeps the recording up to here if the game crashes.
    out_->flush();
}

void ScriptRecorder::finish() {
    flushFrames();
    out_->flush();
}

}  // namespace zy
