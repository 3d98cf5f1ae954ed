/*
 * Runs text scripts against a Runtime, so that the game can be played and checked without a
 * player. loadText splits lines into words and refuses unknown verbs, wrong argument counts and
 * bad numbers. run hands the commands in order to execute, which asks lookAndCall first and
 * handles the other verbs itself. Time advances through step, called by frames, seconds, load,
 * click, tap and wait-active; the other input commands leave their effect to later frames. A
 * failure is recorded with its place and the run goes on until the commands end or a quit is
 * requested.
 */
#include "app/Script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/AudioPlayer.h"
#include "platform/services/Ads.h"
#include "platform/services/AudioOut.h"
#include "platform/services/Prefs.h"
#include "platform/services/Share.h"
#include "platform/services/Speech.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSelection.h"

namespace zy {
namespace {

// Script paths may pick one of several siblings of a name: "Board/Card(Clone)[2]".
constexpr World::PathLookup kActivePath{true, true, false};

// Like World::find, but inactive objects count too (to check that something is hidden).
SceneObject* findAny(World& world, const std::string& path) {
    // The visitor accepts whatever it is given, so the first match ends the search; null when
    // nothing matches.
    return world.eachAtPath(path, World::PathLookup{false, true, false}, [](SceneObject&) { return true; });
}

// Used where a player could only act on something present: click, select and wait-active. The
// expectations mostly use findAny instead.
SceneObject* findActive(World& world, const std::string& path) {
    return world.eachAtPath(path, kActivePath, [](SceneObject&) { return true; });
}

// The whole word must be a number: "3x" fails because end stops at the x. An empty word leaves end
// at the terminator, so it needs its own test. out is written even on failure.
bool parseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end && *end == '\0' && !s.empty();
}

// Same rules as parseFloat, in double, so that counts up to the largest int keep their exact
// value.
bool parseDouble(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && !s.empty();
}

// A double holds 2147483647 exactly; a float would round it up to 2147483648, which no longer fits
// an int.
constexpr double kMaxCount = std::numeric_limits<int>::max();

// Counts, codes and frame numbers become ints; the load has refused what would not fit, and the
// clamp keeps the conversion defined even so.
int toCount(double d) { return d >= 0 ? static_cast<int>(std::min(d, kMaxCount)) : 0; }

// A fraction is cut off, so 2.7 gives 2, and a word that is no number gives 0.
int wholeWord(const std::string& s) {
    double d = 0;
    return parseDouble(s, d) ? toCount(d) : 0;
}

// What a numeric word must be: any finite float, a count (frames, fingers, key codes) or seconds
// (run as frames, so bounded by the count of frames).
enum class NumberKind { Real, Count, Seconds };

// Gives the position and kind of each argument that must be a number. The positions are used as
// indexes into args, so this may only be called once the argument count has been checked.
std::vector<std::pair<size_t, NumberKind>> numericArgs(const ScriptCommand& c) {
    using K = NumberKind;
    const std::string& v = c.verb;
    const size_t n = c.args.size();
    if (v == "frames" || v == "touches" || v == "key-press" || v == "key-release") return {{0, K::Count}};
    if (v == "seconds") return {{0, K::Seconds}};
    if (v == "wait-active" && n == 2) return {{1, K::Seconds}};
    if (v == "expect-count") return {{1, K::Count}};
    // The second word is optional and may be "never", which is no number and so must not be
    // checked as one.
    if ((v == "expect-sound" || v == "expect-ad" || v == "expect-speech") && n == 2 && c.args[1] != "never") return {{1, K::Count}};
    if (v == "expect-rect") return {{1, K::Real}, {2, K::Real}};
    // With one argument, mouse-down takes a button name and navigate a direction, so only their
    // two-word forms are numeric.
    if (v == "tap" || v == "pointer" || ((v == "mouse-down" || v == "navigate") && n == 2))
        return {{0, K::Real}, {1, K::Real}};
    if (v == "axis" || v == "set-pref" || v == "expect-fill") return {{1, K::Real}};
    // The value stands last, whether or not an operator comes before it.
    if (v == "expect-pref") return {{n - 1, K::Real}};
    return {};
}

// Empty when word is a number of the kind, else what is wrong with it.
std::string numberProblem(const std::string& word, NumberKind kind, float frameTime) {
    double d = 0;
    // strtod accepts the word "nan". It is refused here by name, as the range test below could
    // only call it out of range.
    if (!parseDouble(word, d) || std::isnan(d)) return "'" + word + "' is not a number";
    double low = 0, high = kMaxCount;
    std::string range = "0 to 2147483647";
    if (kind == NumberKind::Real) {
        // The lowest float is minus the maximum; numeric_limits<float>::min is the smallest
        // positive normal value.
        low = -std::numeric_limits<float>::max(), high = std::numeric_limits<float>::max();
        range = "a finite number";
    } else if (kind == NumberKind::Seconds) {
        // Seconds are run as frames, so the longest time is the one that fills an int: at 1/60 s a
        // frame, about 35.8 million seconds.
        high = kMaxCount * frameTime;
        range = "0 to " + std::to_string(static_cast<long long>(high)) + " s";
    }
    // An infinite value lies beyond high or below low for each kind, so "inf" is refused here.
    if (d >= low && d <= high) return "";
    return "'" + word + "' is out of range (" + range + ")";
}

// Leaves out untouched when the word is not a boolean; expect-enabled relies on that to keep its
// default.
bool parseBool(const std::string& s, bool& out) {
    if (s == "true" || s == "on" || s == "yes") return out = true, true;
    if (s == "false" || s == "off" || s == "no") return out = false, true;
    return false;
}

// Only the other two buttons have a word. The left one is button 0, which execute uses when no
// word is given, so "left" is not accepted.
bool mouseButton(const std::string& s, int& out) {
    if (s == "right") return out = 1, true;
    if (s == "middle") return out = 2, true;
    return false;
}

// Up is positive y, as in the X Y form of navigate.
bool direction(const std::string& s, Vec2& out) {
    if (s == "left") return out = {-1, 0}, true;
    if (s == "right") return out = {1, 0}, true;
    if (s == "up") return out = {0, 1}, true;
    if (s == "down") return out = {0, -1}, true;
    return false;
}

// One verb of the script language: min and max bound its arguments, both included and without the
// verb itself, and usage is what the author of a script sees when the count is wrong.
struct Arity {
    const char* verb;
    int min, max;
    const char* usage;
};

// A verb must have a row here or the load refuses it. It also needs a branch in execute or
// lookAndCall, because a verb that reaches the end of execute counts as passed, and an entry in
// numericArgs if it takes numbers.
const Arity kArity[] = {
    {"frames", 1, 1, "frames N"},
    {"seconds", 1, 1, "seconds S"},
    {"load", 1, 1, "load SCENE"},
    {"click", 1, 1, "click OBJECT/PATH"},
    {"tap", 2, 2, "tap X Y"},
    {"press", 1, 1, "press Submit|Cancel"},
    {"release", 1, 1, "release Submit|Cancel"},
    {"key-press", 1, 1, "key-press CODE"},
    {"key-release", 1, 1, "key-release CODE"},
    {"axis", 2, 2, "axis NAME VALUE"},
    {"pointer", 2, 2, "pointer X Y"},
    {"mouse-down", 0, 2, "mouse-down [X Y|right|middle]"},
    {"mouse-up", 0, 1, "mouse-up [right|middle]"},
    {"touches", 1, 1, "touches N"},
    {"navigate", 1, 2, "navigate left|right|up|down|X Y"},
    {"select", 1, 1, "select OBJECT/PATH"},
    {"set-pref", 2, 2, "set-pref KEY VALUE"},
    {"wait-active", 1, 2, "wait-active OBJECT/PATH [TIMEOUT_SECONDS]"},
    {"expect-text", 2, 2, "expect-text OBJECT/PATH \"TEXT\""},
    {"expect-active", 2, 2, "expect-active OBJECT/PATH true|false"},
    {"expect-interactable", 2, 2, "expect-interactable OBJECT/PATH true|false"},
    {"expect-pref", 2, 3, "expect-pref KEY [=|>|>=|<|<=] VALUE"},
    {"expect-scene", 1, 1, "expect-scene NAME"},
    {"expect-speech", 1, 2, "expect-speech \"TEXT\" [N|never]"},
    {"expect-selected", 1, 1, "expect-selected OBJECT/PATH|none"},
    {"expect-sound", 1, 2, "expect-sound CLIP [N|never]"},
    {"expect-fill", 2, 2, "expect-fill OBJECT/PATH AMOUNT"},
    {"expect-color", 2, 2, "expect-color OBJECT/PATH \"#rrggbbaa\""},
    {"expect-enabled", 1, 3, "expect-enabled OBJECT/PATH [COMPONENT] [true|false]"},
    {"expect-count", 2, 2, "expect-count OBJECT/PATH N"},
    {"expect-pref-absent", 1, 1, "expect-pref-absent KEY"},
    {"expect-ad", 1, 2, "expect-ad \"CALL\" [N|never]"},
    {"expect-rect", 3, 3, "expect-rect OBJECT/PATH WIDTH HEIGHT"},
    {"expect-field", 3, 3, "expect-field OBJECT/PATH Component.field VALUE"},
    {"expect-share", 0, 1, "expect-share [FILE]"},
    {"call", 2, 3, "call OBJECT/PATH Component.Operation [ARG]"},
    {"dump", 0, 1, "dump [OBJECT/PATH]"},
    {"screenshot", 1, 1, "screenshot FILE.png"},
    {"quit", 0, 0, "quit"},
};

// Null for an unknown verb. The result points into the table, so it stays valid for the whole run.
const Arity* arity(const std::string& verb) {
    for (auto& a : kArity)
        if (verb == a.verb) return &a;
    return nullptr;
}

// Stream formatting gives up to six significant digits and no trailing zeros: 3 prints as "3", a
// third as "0.333333".
std::string fmt(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Prints one object a line, with two spaces of indent for each level, then its children below it.
// An active label Score at the origin with the text 5 reads `Score @(0, 0) Text="5"`.
void dumpTree(std::ostream& out, SceneObject& o, int depth) {
    out << std::string(depth * 2, ' ') << o.name();
    // Tells of this object's own switch only; an object under an inactive parent carries no mark
    // of its own for that.
    if (!o.activeSelf()) out << " [inactive]";
    if (!o.tag().empty()) out << " #" << o.tag();
    Vec3 p = o.transform().position();
    out << " @(" << fmt(p.x) << ", " << fmt(p.y) << ")";
    for (auto& c : o.components()) {
        out << " " << c->typeName();
        if (auto* t = dynamic_cast<Text*>(c.get())) out << "=\"" << t->text << "\"";
        if (auto* b = dynamic_cast<Button*>(c.get()); b && !b->interactable) out << "(off)";
    }
    out << "\n";
    for (SceneObject* c : o.children()) dumpTree(out, *c, depth + 1);
}

// "a, b, c" of the last few, for saying what was there instead.
std::string listed(const std::vector<std::string>& items, size_t last = 8) {
    // Ten items with the default of 8 give "…, " and then the third to the tenth. The newest are
    // kept, as they lie nearest to the failure.
    if (items.empty()) return "none";
    std::string out = items.size() > last ? "…, " : "";
    for (size_t i = items.size() > last ? items.size() - last : 0; i < items.size(); ++i)
        out += items[i] + (i + 1 < items.size() ? ", " : "");
    return out;
}

std::string hexColor(Color c) {
    // Channels outside 0 to 1 are clamped, so each always takes two digits; 0.5 becomes 127.5,
    // rounded to 128, which prints as 80.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buf;
}

// A script word read as a scene file would read a plain scalar.
Value scalar(const std::string& word, int line) {
    // Only these two words are booleans here; "on" or "yes", which parseBool accepts, stay
    // strings.
    if (word == "true" || word == "false") return Value::makeBool(word == "true", line);
    char* end = nullptr;
    double d = std::strtod(word.c_str(), &end);
    if (!word.empty() && end && *end == '\0') {
        Value v = Value::makeNumber(d, line);
        // Keeps the spelling beside the number, so that a reader of the text still sees "007" and
        // not 7.
        v.text = word;
        return v;
    }
    return Value::makeString(word, line);
}

// Decodes a script word with a component's own field codecs: objects are script paths, and
// everything already exists.
class WordContext final : public DecodeContext {
public:
    explicit WordContext(World& world) : world_(&world) {}
    // Holds the first error only, since later ones may just follow from it. Empty means that
    // nothing was reported.
    std::string problem;
    void error(int, const std::string& message) override {
        if (problem.empty()) problem = message;
    }
    void defer(std::function<void()> fn) override { fn(); }
    // Inactive objects can be passed too. A missing one returns null and also sets problem, which
    // the caller has to look at.
    SceneObject* resolveObject(const Value& reference) override {
        SceneObject* o = findAny(*world_, reference.text);
        if (!o) error(reference.line, "no object '" + reference.text + "'");
        return o;
    }
    // An asset parameter always ends in an error, so an operation that takes one cannot be called
    // with an argument from a script.
    std::shared_ptr<void> loadAsset(std::string_view kind, const Value&) override {
        error(0, "a script cannot pass a " + std::string(kind));
        return nullptr;
    }

private:
    World* world_;
};

// Compares exact type names and returns the first match, passing over components that are being
// destroyed. Null when there is none.
Component* componentNamed(const SceneObject& o, std::string_view type) {
    for (auto& c : o.components())
        if (!c->destroying() && c->typeName() == type) return c.get();
    return nullptr;
}

// The count an expectation of things heard, said or called asks for: none for "at least once",
// 0 for "never".
std::optional<int> wantedCount(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    // Words other than "never" have passed the number check at load.
    return args[1] == "never" ? 0 : wholeWord(args[1]);
}

std::string times(size_t n) { return n == 1 ? "1 time" : std::to_string(n) + " times"; }

// "" when `found` matches the count asked for, else what was found.
std::string countProblem(const std::string& what, size_t found, std::optional<int> want) {
    // Without a wanted count, one occurrence or more passes. With 2 wanted and 3 found, the text
    // ends in "3 times, expected 2 times".
    if (!want) return found > 0 ? "" : what + " never";
    if (found == static_cast<size_t>(*want)) return "";
    return what + " " + times(found) + ", expected " + (*want == 0 ? std::string("never") : times(static_cast<size_t>(*want)));
}

// The commands that look at what a player sees and hears, and `call`. Nothing when `c` is none of
// them; otherwise "" when it passed, or what went wrong.
std::optional<std::string> lookAndCall(Runtime& rt, const ScriptCommand& c) {
    World& world = rt.world();
    const std::string& v = c.verb;
    const auto& a = c.args;
    auto quoted = [](const std::string& s) { return "'" + s + "'"; };

    if (v == "expect-sound") {
        // Three cases follow: no count (played at least once), a number, and 0 for "never".
        const std::optional<int> want = wantedCount(a);
        if (auto* out = dynamic_cast<RecordingAudioOut*>(&rt.use<AudioOut>())) {
            std::vector<std::string> played;
            size_t n = 0;
            for (auto& e : out->events)
                if (e.call == RecordingAudioOut::Call::Play) {
                    if (e.clip == a[0]) ++n;
                    // Each clip is listed once, in order of first play, while n counts every play
                    // of the wanted one.
                    if (std::find(played.begin(), played.end(), e.clip) == played.end()) played.push_back(e.clip);
                }
            if (!want && n == 0) return "sound \"" + a[0] + "\" was not played (played: " + listed(played) + ")";
            std::string problem = countProblem("sound \"" + a[0] + "\" was played", n, want);
            return problem.empty() ? problem : problem + " (played: " + listed(played) + ")";
        }
        // "never" is a count as well, so it also needs an output that keeps a record.
        if (want) return "sound \"" + a[0] + "\": the sound output of this run keeps no record to count";
        // A real output keeps no history: what the players are playing now is all there is to see.
        bool playing = world.walk([&](SceneObject& o) {
            for (AudioPlayer* p : o.getAll<AudioPlayer>())
                if (p->clip && p->clip->name == a[0] && p->isPlaying()) return true;
            return false;
        }) != nullptr;
        if (playing) return "";
        return "sound \"" + a[0] + "\" is not playing (the sound output of this run keeps no record)";
    }
    if (v == "expect-fill") {
        float want;
        if (!parseFloat(a[1], want)) return "not a number: " + quoted(a[1]);
        SceneObject* o = findAny(world, a[0]);
        Image* image = o ? o->get<Image>() : nullptr;
        if (!image) return "no image at " + quoted(a[0]);
        float is = image->fillAmount();
        // The small tolerance lets a decimal in the script match a fill that was computed in
        // floats.
        if (std::fabs(is - want) > 0.001f) return "fill of " + quoted(a[0]) + " is " + fmt(is) + ", expected " + fmt(want);
        return "";
    }
    if (v == "expect-color") {
        WordContext ctx(world);
        Color want;
        if (!FieldCodec<Color>::decode(Value::makeString(a[1], c.line), ctx, want)) return ctx.problem;
        SceneObject* o = findAny(world, a[0]);
        if (!o) return "no object " + quoted(a[0]);
        Color is;
        const char* what = "Text";
        // An object with both a label and an image is judged by its label; what names the one used
        // in the failure message.
        if (auto* t = o->get<Text>()) is = t->color;
        else if (auto* i = o->get<Image>()) is = i->color, what = "Image";
        else return "no text label or image at " + quoted(a[0]);
        // Compared as eight-digit hex, so differences too small to change a channel's 8-bit value
        // do not matter.
        if (hexColor(is) != hexColor(want))
            return "colour of " + quoted(a[0]) + " (" + what + ") is " + hexColor(is) + ", expected " + hexColor(want);
        return "";
    }
    if (v == "expect-enabled") {
        bool want = true;
        std::string type;
        // The optional words may come in either order: a boolean sets want, and another word is
        // the component's type. `expect-enabled Menu/Play off` asks about the button and expects
        // it off.
        for (size_t i = 1; i < a.size(); ++i)
            if (!parseBool(a[i], want)) type = a[i];
        SceneObject* o = findAny(world, a[0]);
        if (!o) return "no object " + quoted(a[0]);
        Component* comp = type.empty() ? o->get<Button>() : componentNamed(*o, type);
        if (!comp) return type.empty() ? "no button at " + quoted(a[0]) : "no " + type + " on " + quoted(a[0]);
        auto* control = dynamic_cast<Selectable*>(comp);
        // A control must be both enabled and interactable to count as enabled; other components
        // have only the first switch. The message then shows both switches apart.
        bool is = comp->enabled() && (!control || control->interactable);
        if (is == want) return "";
        std::string detail = control ? std::string(" (component ") + (comp->enabled() ? "enabled" : "disabled") +
                                           ", " + (control->interactable ? "interactable" : "not interactable") + ")"
                                     : "";
        return comp->typeName() + " of " + quoted(a[0]) + " is " + (is ? "enabled" : "disabled") + detail +
               ", expected " + (want ? "enabled" : "disabled");
    }
    if (v == "expect-count") {
        float want;
        // The load lets a fraction such as 2.5 through as a count, so whole numbers are insisted
        // on here.
        if (!parseFloat(a[1], want) || want < 0 || want != std::floor(want)) return "not a count: " + quoted(a[1]);
        long n = 0;
        // The comma expression counts the object and returns false, which keeps the search going
        // through all matches; findAny returns true to stop at the first.
        world.eachAtPath(a[0], World::PathLookup{true, true, true}, [&](SceneObject&) { return ++n, false; });
        if (n != toCount(want))
            return quoted(a[0]) + " matches " + std::to_string(n) + " active object" + (n == 1 ? "" : "s") +
                   ", expected " + fmt(want);
        return "";
    }
    if (v == "expect-pref-absent") {
        Prefs& prefs = rt.use<Prefs>();
        // Asks for the key itself, as a stored 0 would look the same as the default of 0.
        if (prefs.hasKey(a[0]))
            return "preference " + quoted(a[0]) + " is stored (" + fmt(prefs.getFloat(a[0], 0)) + "), expected none";
        return "";
    }
    if (v == "expect-ad") {
        auto* ads = dynamic_cast<RecordingAds*>(&rt.use<Ads>());
        if (!ads) return std::string("ads are not recorded in this run");
        // A call matches whole or by its first words: "showInterstitial" matches "showInterstitial 2".
        size_t n = 0;
        for (auto& call : ads->calls)
            if (call == a[0] || (call.size() > a[0].size() && call.compare(0, a[0].size(), a[0]) == 0 && call[a[0].size()] == ' '))
                ++n;
        const std::optional<int> want = wantedCount(a);
        // A missing call gets its own wording; the other cases share countProblem, with the
        // recorded calls added for comparison.
        if (!want && n == 0) return "no ad call \"" + a[0] + "\" during the run (calls: " + listed(ads->calls) + ")";
        std::string problem = countProblem("ad call \"" + a[0] + "\" was made", n, want);
        return problem.empty() ? problem : problem + " (calls: " + listed(ads->calls) + ")";
    }
    if (v == "expect-rect") {
        float w, h;
        if (!parseFloat(a[1], w) || !parseFloat(a[2], h)) return "not a number: " + quoted(a[1] + " " + a[2]);
        SceneObject* o = findAny(world, a[0]);
        if (!o) return "no object " + quoted(a[0]);
        const Rect r = o->transform().worldRect();
        // Half a reference pixel: what a layout's rounding may leave.
        if (std::fabs(r.w - w) > 0.5f || std::fabs(r.h - h) > 0.5f)
            return "rect of " + quoted(a[0]) + " is " + fmt(r.w) + " × " + fmt(r.h) + ", expected " + fmt(w) + " × " + fmt(h);
        return "";
    }
    if (v == "expect-field") {
        size_t dot = a[1].find('.');
        // Needs at least one character on each side of the dot: ".x" and "Text." are both refused.
        if (dot == std::string::npos || dot == 0 || dot + 1 == a[1].size())
            return "expected Component.field, found " + quoted(a[1]);
        std::string type = a[1].substr(0, dot), name = a[1].substr(dot + 1);
        SceneObject* o = findAny(world, a[0]);
        if (!o) return "no object " + quoted(a[0]);
        Component* comp = componentNamed(*o, type);
        if (!comp) return "no " + type + " on " + quoted(a[0]);
        const FieldInfo* field = comp->typeInfo() ? comp->typeInfo()->field(name) : nullptr;
        if (!field) return type + " has no field " + quoted(name);
        // Two ways to have no text: the field's kind offers no conversion, or this value does not
        // give one word. Both are reported by kind.
        std::optional<std::string> is = field->text ? field->text(*comp) : std::nullopt;
        if (!is) return a[1] + " is a " + field->kind + ", not one word to compare";
        double x = 0, y = 0;
        // If both words are numbers they are compared as numbers, so 1 equals 1.0. The tolerance
        // is 0.0001 up to an expected 1 and grows with it beyond: 0.2 for an expected 2000. Other
        // words must be identical.
        const bool same = parseDouble(*is, x) && parseDouble(a[2], y)
                              ? std::fabs(x - y) <= 1e-4 * std::max(1.0, std::fabs(y))
                              : *is == a[2];
        if (!same) return a[1] + " of " + quoted(a[0]) + " is " + *is + ", expected " + a[2];
        return "";
    }
    if (v == "expect-share") {
        auto* share = dynamic_cast<RecordingShare*>(&rt.use<Share>());
        if (!share) return std::string("sharing is not recorded in this run");
        std::vector<std::string> files;
        for (auto& sh : share->shares) {
            // One matching share is enough, and without a file name any share is. The names
            // gathered so far serve only the failure message.
            if (a.empty() || sh.fileName == a[0]) return "";
            files.push_back(sh.fileName);
        }
        if (a.empty()) return std::string("nothing was shared during the run");
        return "\"" + a[0] + "\" was not shared (shared: " + listed(files) + ")";
    }
    if (v == "call") {
        // Finds the component and the operation by name, decodes the argument and calls at once.
        // No frame is run here, so an effect that needs one shows only after a later command such
        // as `frames 1`.
        size_t dot = a[1].find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == a[1].size())
            return "expected Component.Operation, found " + quoted(a[1]);
        std::string type = a[1].substr(0, dot), name = a[1].substr(dot + 1);
        SceneObject* o = findAny(world, a[0]);
        if (!o) return "no object " + quoted(a[0]) + " to call";
        Component* comp = componentNamed(*o, type);
        if (!comp) return "no " + type + " on " + quoted(a[0]);
        const OpInfo* op = comp->typeInfo() ? comp->typeInfo()->op(name) : nullptr;
        if (!op) {
            // Lists all the operations, not just the last eight, so that a misspelt name can be
            // put right from the message.
            std::vector<std::string> names;
            if (comp->typeInfo())
                for (auto& known : comp->typeInfo()->ops) names.push_back(known.name);
            return type + " has no operation " + quoted(name) + " (it has: " + listed(names, names.size()) + ")";
        }
        std::any argument;
        // Three words mean that an argument was given; it must be there exactly when the operation
        // declares one.
        if (op->param.present != (a.size() == 3))
            return a[1] + (op->param.present ? " needs an argument (" + op->param.kind + ")" : " takes no argument");
        if (op->param.present) {
            WordContext ctx(world);
            // Both results count: a decoder may return true although the context recorded an
            // error, such as an object path that matches nothing.
            if (!op->param.decode(scalar(a[2], c.line), ctx, argument) || !ctx.problem.empty())
                return "argument of " + a[1] + ": " + (ctx.problem.empty() ? "does not fit" : ctx.problem);
        }
        if (!op->call(*comp, argument)) return a[1] + " refused its argument";
        return "";
    }
    // Tells execute that the verb is not one of these, as opposed to "", which means it passed.
    return std::nullopt;
}

}  // namespace

// frameTime is the length in seconds of each frame the runner steps. It also bounds the times that
// loadText accepts. Dumps go to standard output unless out_ is changed.
ScriptRunner::ScriptRunner(Runtime& runtime, float frameTime) : rt_(&runtime), frameTime_(frameTime), out_(&std::cout) {}

// Splits a line at blanks, with double quotes around words that contain some. Inside quotes \n is
// a line break and a backslash before any other character gives that character. `expect-text A
// "say \"hi\"" # note` gives three words, the last being say "hi". An empty pair of quotes gives
// an empty word.
bool ScriptRunner::splitWords(const std::string& line, std::vector<std::string>& out, std::string* error) {
    out.clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // A # starts a comment only where a word would begin, so "Card#2" is one word and a colour
        // such as #ff0000ff has to be quoted.
        if (i >= n || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char c = line[i++];
                if (c == '\\' && i < n) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                if (error) *error = "unclosed quote";
                return false;
            }
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        out.push_back(std::move(word));
    }
    return true;
}

// Reads on after a bad line, so one load reports all the mistakes. The commands that were right
// stay in commands_ even when the load fails; only a true result means the script is complete.
bool ScriptRunner::loadText(const std::string& text, const std::string& name, std::string* error) {
    name_ = name;
    commands_.clear();
    std::istringstream in(text);
    std::string line, problems;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words;
        std::string e;
        if (!splitWords(line, words, &e)) {
            problems += name + ":" + std::to_string(number) + ": " + e + "\n";
            continue;
        }
        // Blank lines and comments make no command but still count, so the numbers in messages
        // match the file.
        if (words.empty()) continue;
        ScriptCommand c{number, words[0], {words.begin() + 1, words.end()}};
        const Arity* a = arity(c.verb);
        if (!a) {
            problems += name + ":" + std::to_string(number) + ": unknown command '" + c.verb + "'\n";
            continue;
        }
        int argc = static_cast<int>(c.args.size());
        if (argc < a->min || argc > a->max) {
            problems += name + ":" + std::to_string(number) + ": usage: " + a->usage + "\n";
            continue;
        }
        // All bad numbers of a line are reported before the command is dropped. The arity check
        // above guarantees that the indexes from numericArgs exist.
        bool numbersFit = true;
        for (auto [at, kind] : numericArgs(c))
            if (std::string p = numberProblem(c.args[at], kind, frameTime_); !p.empty()) {
                problems += name + ":" + std::to_string(number) + ": " + c.verb + ": " + p + "\n";
                numbersFit = false;
            }
        if (numbersFit) commands_.push_back(std::move(c));
    }
    // A script that says nothing would pass without looking at anything: a file read as empty, or
    // one that is only comments, is refused.
    if (problems.empty() && commands_.empty()) problems = name + ": the script has no commands\n";
    // Also written on success, where it clears an older message.
    if (error) *error = problems;
    return problems.empty();
}

bool ScriptRunner::loadFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = file.string() + ": cannot read the script";
        return false;
    }
    std::stringstream ss;
    // An empty file leaves ss empty, and loadText then refuses it as a script without commands.
    ss << in.rdbuf();
    return loadText(ss.str(), file.string(), error);
}

std::string ScriptRunner::where(const ScriptCommand& c) const { return name_ + ":" + std::to_string(c.line) + ": "; }

// Stops as soon as a quit is requested, even in the middle of a long wait, and framesRun counts
// only the frames really run.
void ScriptRunner::step(int frames, ScriptResult& result) {
    for (int i = 0; i < frames && !rt_->quitRequested(); ++i) {
        rt_->frame(frameTime_);
        ++result.framesRun;
    }
}

// A failed command does not end the run, so one run can show several failures. A quit ends it
// quietly, and the commands after it are neither run nor reported.
ScriptResult ScriptRunner::run() {
    ScriptResult result;
    for (auto& c : commands_) {
        if (rt_->quitRequested()) break;
        if (!execute(c, result)) result.ok = false;
    }
    return result;
}

bool ScriptRunner::execute(const ScriptCommand& c, ScriptResult& result) {
    World& world = rt_->world();
    // Returns false so that a branch can record its message and leave in one statement.
    auto fail = [&](const std::string& message) {
        result.failures.push_back(where(c) + message);
        return false;
    };
    auto number = [&](const std::string& s, float& v) { return parseFloat(s, v) || (fail("not a number: '" + s + "'"), false); };
    const std::string& v = c.verb;
    const auto& a = c.args;
    Input& input = rt_->use<Input>();
    // An empty string is a pass and any other text is the failure message; with no value the verb
    // belongs to the branches below.
    if (auto outcome = lookAndCall(*rt_, c)) return outcome->empty() || fail(*outcome);

    if (v == "frames") {
        step(wholeWord(a[0]), result);
    } else if (v == "seconds") {
        float s;
        if (!number(a[0], s)) return false;
        // Rounds up to whole frames. The small deduction absorbs float error: a quotient of
        // 30.00001 for half a second would otherwise run 31 frames instead of 30.
        step(toCount(std::ceil(s / frameTime_ - 1e-4)), result);
    } else if (v == "load") {
        world.loadScene(a[0]);
        // The scene's name is looked at after one frame, not straight after the request.
        step(1, result);
        if (world.activeSceneName() != a[0]) return fail("scene '" + a[0] + "' did not load");
    } else if (v == "click") {
        SceneObject* o = findActive(world, a[0]);
        if (!o) return fail("no active object '" + a[0] + "' to click");
        Rect r = o->transform().worldRect();
        Vec2 centre = r.center();
        SceneObject* hit = hitTest(world, centre);
        // Hitting a child counts, such as the label on a button, and so does hitting a parent of
        // the named object.
        bool hitsTarget = hit && (hit == o || hit->isDescendantOf(o) || o->isDescendantOf(hit));
        // The click may load a scene and free both objects: name them before the frame.
        std::string landedOn = hitsTarget ? std::string() : hit ? hit->path() : std::string("nothing");
        // The click is delivered even when something else is in the way, as it would be for a
        // player, and the miss is reported afterwards. Press and release both fall before the same
        // frame.
        input.pressPointer(centre);
        input.releaseMouse(0);
        step(1, result);
        if (!hitsTarget) return fail("click on '" + a[0] + "' landed on '" + landedOn + "'");
    } else if (v == "tap") {
        float x, y;
        if (!number(a[0], x) || !number(a[1], y)) return false;
        // Unlike click, a tap does not look at what lies under the point, so it passes wherever it
        // lands.
        input.pressPointer({x, y});
        input.releaseMouse(0);
        step(1, result);
    } else if (v == "press") {
        // Submit also presses the selected button, as Enter does.
        input.pressButton(a[0]);
    } else if (v == "release") {
        input.releaseButton(a[0]);
    } else if (v == "key-press" || v == "key-release") {
        // Neither key command steps a frame: a script puts `frames N` between press and release to
        // hold the key down.
        int code = wholeWord(a[0]);
        if (v == "key-press") input.pressKey(code);
        else input.releaseKey(code);
    } else if (v == "axis") {
        float val;
        if (!number(a[1], val)) return false;
        input.setAxis(a[0], val);
    } else if (v == "pointer") {
        float x, y;
        if (!number(a[0], x) || !number(a[1], y)) return false;
        input.setPointer({x, y});
    } else if (v == "mouse-down" || v == "mouse-up") {
        // Button 0, the left one, unless a word says otherwise. mouse-down with X Y also places
        // the pointer and presses there.
        int button = 0;
        if (a.size() == 1 && !mouseButton(a[0], button)) return fail("expected right or middle, found '" + a[0] + "'");
        if (v == "mouse-up") {
            input.releaseMouse(button);
        } else if (a.size() == 2) {
            float x, y;
            if (!number(a[0], x) || !number(a[1], y)) return false;
            input.pressPointer({x, y});
        } else {
            input.pressMouse(button);
        }
    } else if (v == "touches") {
        input.setTouchCount(wholeWord(a[0]));
    } else if (v == "navigate") {
        Vec2 dir;
        if (a.size() == 2) {
            if (!number(a[0], dir.x) || !number(a[1], dir.y)) return false;
        } else if (!direction(a[0], dir)) {
            return fail("expected left, right, up or down, found '" + a[0] + "'");
        }
        input.navigate(dir);
    } else if (v == "select") {
        // Input gets the path, not the object, so the check here is what reports a path that
        // matches nothing active.
        if (!findActive(world, a[0])) return fail("no active object '" + a[0] + "' to select");
        input.select(a[0]);
    } else if (v == "set-pref") {
        float val;
        if (!number(a[1], val)) return false;
        rt_->use<Prefs>().setFloat(a[0], val);
    } else if (v == "wait-active") {
        float timeout = 10;
        if (a.size() > 1 && !number(a[1], timeout)) return false;
        // Ten seconds, the default, come to 600 frames of 1/60 s.
        int limit = toCount(std::ceil(timeout / frameTime_));
        // Looks before each frame, so an object that is already active costs no time. The test
        // after the loop also counts one that appears on the last frame, and fails the command if
        // a quit cut the wait short.
        for (int i = 0; i < limit && !findActive(world, a[0]) && !rt_->quitRequested(); ++i) step(1, result);
        if (!findActive(world, a[0])) return fail("'" + a[0] + "' did not become active within " + fmt(timeout) + " s");
    } else if (v == "expect-text") {
        // Hidden labels can be checked too, and the text must match exactly, including line
        // breaks, which a script writes as \n in quotes.
        SceneObject* o = findAny(world, a[0]);
        Text* t = o ? o->get<Text>() : nullptr;
        if (!t) return fail("no text label at '" + a[0] + "'");
        if (t->text != a[1]) return fail("text of '" + a[0] + "' is \"" + t->text + "\", expected \"" + a[1] + "\"");
    } else if (v == "expect-active" || v == "expect-interactable") {
        bool want;
        if (!parseBool(a[1], want)) return fail("expected true or false, found '" + a[1] + "'");
        SceneObject* o = findAny(world, a[0]);
        if (!o) return fail("no object '" + a[0] + "'");
        bool is;
        if (v == "expect-active") {
            is = o->activeInHierarchy();
        } else {
            // Looks at the button's interactable switch alone, while expect-enabled also asks
            // whether the component is enabled.
            auto* b = o->get<Button>();
            if (!b) return fail("no button at '" + a[0] + "'");
            is = b->interactable;
        }
        if (is != want) return fail("'" + a[0] + "' is " + (is ? "" : "not ") + (v == "expect-active" ? "active" : "interactable"));
    } else if (v == "expect-pref") {
        std::string op = a.size() == 3 ? a[1] : "=";
        float want;
        if (!number(a.back(), want)) return false;
        Prefs& prefs = rt_->use<Prefs>();
        // A missing key fails with every operator, so the default of 0 given to getFloat below
        // never decides the result.
        if (!prefs.hasKey(a[0])) return fail("preference '" + a[0] + "' is not stored");
        float is = prefs.getFloat(a[0], 0);
        // Equality allows 0.0001, or a ten-thousandth of the expected value when that is above 1:
        // 0.05 for 500. The other operators compare exactly, and an unknown operator makes the
        // command fail.
        bool ok = op == "=" ? std::fabs(is - want) <= 1e-4f * std::max(1.0f, std::fabs(want))
                : op == ">"  ? is > want
                : op == ">=" ? is >= want
                : op == "<"  ? is < want
                : op == "<=" ? is <= want
                             : false;
        if (!ok) return fail("preference '" + a[0] + "' is " + fmt(is) + ", expected " + op + " " + fmt(want));
    } else if (v == "expect-scene") {
        if (world.activeSceneName() != a[0]) return fail("scene is '" + world.activeSceneName() + "', expected '" + a[0] + "'");
    } else if (v == "expect-speech") {
        // A run without any speech service ends here as well: the cast of a null pointer gives
        // null.
        auto* speech = dynamic_cast<RecordingSpeech*>(rt_->service<Speech>());
        if (!speech) return fail("speech is not recorded in this run");
        // Counts whole texts only; a phrase inside a longer spoken text does not match.
        const size_t n = static_cast<size_t>(std::count(speech->spoken.begin(), speech->spoken.end(), a[0]));
        if (std::string p = countProblem("\"" + a[0] + "\" was spoken", n, wantedCount(a)); !p.empty())
            return fail(n == 0 && a.size() < 2 ? "\"" + a[0] + "\" was not spoken" : p);
    } else if (v == "expect-selected") {
        SceneObject* sel = rt_->use<UiSelection>().selected();
        if (a[0] == "none") {
            if (sel) return fail("'" + sel->path() + "' is selected, expected none");
        } else if (!sel || sel != findAny(world, a[0])) {
            return fail("selected is '" + (sel ? sel->path() : std::string("none")) + "', expected '" + a[0] + "'");
        }
    } else if (v == "dump") {
        if (a.empty()) {
            *out_ << "scene " << world.activeSceneName() << "\n";
            for (SceneObject* r : world.roots()) dumpTree(*out_, *r, 0);
        } else if (SceneObject* o = findAny(world, a[0])) {
            dumpTree(*out_, *o, 0);
        } else {
            return fail("no object '" + a[0] + "' to dump");
        }
    } else if (v == "screenshot") {
        // screenshot is a callback set from outside the runner; while it is empty the command
        // fails and does not pass unseen.
        if (!screenshot) return fail("no renderer in this run: screenshot skipped");
        if (!screenshot(a[0])) return fail("screenshot '" + a[0] + "' failed");
    } else if (v == "quit") {
        // Only makes the request: run checks it before the next command and step before the next
        // frame.
        rt_->requestQuit();
    }
    return true;
}

}  // namespace zy
