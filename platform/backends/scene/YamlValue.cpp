#include "platform/backends/scene/YamlValue.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/FloatText.h"

namespace zy::scenefile {
namespace {

// Text that aliases may repeat in all; the file itself is at most kMaxYamlFileBytes.
constexpr size_t kMaxTextBytes = 4 * kMaxYamlFileBytes;
// Up to this many keys a map finds a duplicate by looking through its entries.
constexpr size_t kLinearKeys = 16;

// Inserts from the right, so earlier positions stay valid: 1234567 gets a comma at 4, then at 1,
// giving "1,234,567".
std::string withCommas(std::uintmax_t n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
    return s;
}

// Only whole multiples are shortened: 8388608 gives "8 MB", 1500000 gives "1,500,000 bytes".
std::string megabytes(std::uintmax_t bytes) {
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : withCommas(bytes) + " bytes";
}

bool isNullScalar(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

// Only these six spellings count; "yes", "on" or "tRUE" stay strings. On false, out is left alone.
bool parseBool(std::string_view s, bool& out) {
    if (s == "true" || s == "True" || s == "TRUE") return out = true, true;
    if (s == "false" || s == "False" || s == "FALSE") return out = false, true;
    return false;
}

bool parseNumber(std::string_view v, double& out) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // from_chars would also take "inf" and "nan", which a designer means as words.
    size_t i = (!v.empty() && v.front() == '-') ? 1 : 0;
    // The size test comes first because "" and "-" have no character at i. "-inf" fails on its
    // 'i', while ".5" goes on to the full parse.
    if (i >= v.size() || !(std::isdigit(static_cast<unsigned char>(v[i])) || v[i] == '.')) return false;
    return parseWholeNumber(v, out);
}

// Thrown by the reader to stop the parser at once.
struct Stop {};

// Good for one text: the counters, anchors and flags are not reset between runs.
class Reader final : public YAML::EventHandler {
public:
    // text_ is only a view, so the caller's text must outlive the Reader.
    Reader(std::string_view text, std::vector<SyntaxProblem>& problems) : problems_(problems), text_(text) {}

    bool run(Value& out) {
        std::istringstream in{std::string(text_)};
        YAML::Parser parser(in);
        try {
            parser.HandleNextDocument(*this);
            // Anything after the first document: a second one, or what the parser could not place
            // (a lone ',' it would hand out as endless empty documents). The next start says which.
            if (parser) {
                // From here OnDocumentStart() stops the parse, so nothing of a second document can
                // replace root_.
                second_ = true;
                parser.HandleNextDocument(*this);
            }
        } catch (const Stop&) {
        } catch (const YAML::Exception& e) {
            if (!aborted_) {
                // The library's own depth guard, should its nesting come before this reader's.
                if (dynamic_cast<const YAML::DeepRecursion*>(&e)) abort(line(e.mark), deepMessage());
                else abort(line(e.mark), "syntax error: " + e.msg);
            }
        }
        // After an abort the tree is partial and out is left untouched. After mere key problems
        // the tree is still handed over, though the result is false.
        if (aborted_) return false;
        out = std::move(root_);
        if (out.line == 0) out.line = 1;
        return ok_;
    }

    void OnDocumentStart(const YAML::Mark& mark) override {
        if (!second_) return;
        size_t at = mark.pos >= 0 ? static_cast<size_t>(mark.pos) : 0;
        std::string_view rest = at < text_.size() ? text_.substr(at) : std::string_view();
        if (rest.substr(0, 3) == "---")
            stop(1, "the file holds more than one document ('---'); put one scene or template per file");
        stop(line(mark), "syntax error: unexpected '" + std::string(rest.substr(0, 1)) + "'");
    }
    void OnDocumentEnd() override {}

    // Comes before the event of the node it belongs to, so the name waits in anchorName_ until
    // open() or done() files it under the anchor's id.
    void OnAnchor(const YAML::Mark&, const std::string& name) override { anchorName_ = name; }

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        // Nothing written has no place of its own: it takes its key's or its list's.
        book(line(mark), 1, 0, depth());
        done(Value::makeNull(0), line(mark), 0, 1, 0, anchor);
    }

    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor, const std::string& s) override {
        int at = line(mark);
        book(at, 1, s.size(), depth());
        Value v;
        bool b = false;
        double d = 0;
        // yaml-cpp gives quoted scalars the tag "!", and an explicit !!str ends in ":str". Either
        // way "5" or "" stays a string.
        bool quoted = tag == "!" || (tag.size() >= 4 && tag.compare(tag.size() - 4, 4, ":str") == 0);
        if (quoted) {
            v = Value::makeString(s, at);
        } else if (isNullScalar(s)) {
            v = Value::makeNull(at);
        } else if (parseBool(s, b)) {
            v = Value::makeBool(b, at);
            // The spelling is kept because done() names map entries by text: a key written 10 is
            // read as a number but stored as "10".
            v.text = s;
        } else if (parseNumber(s, d)) {
            v = Value::makeNumber(d, at);
            v.text = s;
        } else {
            v = Value::makeString(s, at);
        }
        done(std::move(v), at, 0, 1, s.size(), anchor);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        int at = line(mark);
        // An anchored list or map enters anchors_ only when it closes, so a use inside itself has
        // to be looked for among the open ones.
        for (const Open& o : stack_)
            if (o.anchor == anchor && anchor != YAML::NullAnchor)
                stop(at, "alias '*" + names_[anchor] + "' is used inside the value it names");
        auto it = anchors_.find(anchor);
        if (it == anchors_.end()) stop(at, "syntax error: an alias names no anchor before it");
        const Anchor& a = it->second;
        // Charged before the copy is made. A list of scalars has height 1, so an alias to it at
        // depth 128 would reach 129 and is refused.
        book(at, a.values, a.bytes, depth() + a.height);
        Value v = a.value;
        if (v.kind != Value::Kind::Null) v.line = at;
        done(std::move(v), at, a.height, a.values, a.bytes, YAML::NullAnchor);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
        open(Value::makeList({}, line(mark)), anchor);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
        open(Value::makeMap({}, line(mark)), anchor);
    }
    void OnMapEnd() override { close(); }

private:
    // What an alias will cost: height is the levels below the value (0 for a scalar), values
    // counts the value itself and all within it, keys included. [1, 2] has height 1 and 3 values.
    struct Anchor {
        Value value;
        int height = 0;
        long values = 0;
        size_t bytes = 0;
    };
    // A list or map being read, with what an anchor on it will need.
    struct Open {
        Value value;
        YAML::anchor_t anchor = YAML::NullAnchor;
        int height = 0;
        long values = 1;
        size_t bytes = 0;
        // Map events alternate between key and value, and wantKey tells which comes next.
        // skipValue drops the value of a rejected key.
        bool wantKey = true, skipValue = false;
        std::string key;
        int keyLine = 0;
        std::unordered_set<std::string> keys;  // once the map outgrows kLinearKeys
    };

    // yaml-cpp counts lines from 0 and uses a negative line for no position, which becomes 0 here.
    static int line(const YAML::Mark& m) { return m.line >= 0 ? m.line + 1 : 0; }
    int depth() const { return static_cast<int>(stack_.size()); }
    static std::string deepMessage() { return "nested too deep (limit " + std::to_string(kMaxYamlDepth) + " levels)"; }

    void open(Value v, YAML::anchor_t anchor) {
        book(v.line, 1, 0, depth());
        // Filed at the start rather than the end, so that OnAlias() can name an anchor that is
        // still open.
        if (anchor != YAML::NullAnchor) names_[anchor] = std::move(anchorName_);
        anchorName_.clear();
        Open o;
        o.value = std::move(v);
        o.anchor = anchor;
        stack_.push_back(std::move(o));
    }

    void close() {
        if (stack_.empty()) return;
        Open o = std::move(stack_.back());
        // Popped before done() runs, which takes the top of the stack for the parent and an empty
        // stack for the root.
        stack_.pop_back();
        // Read before the move below, since the order in which arguments are evaluated is not
        // fixed.
        int at = o.value.line;
        done(std::move(o.value), at, o.height, o.values, o.bytes, o.anchor);
    }

    // Books a node of `values` values and `bytes` of text whose deepest part is at `depth`.
    void book(int line, long values, size_t bytes, int depth) {
        if (depth > kMaxYamlDepth) stop(line, deepMessage());
        // Anchoring [1, 2] and using it once costs 9 values: 3 as read, 3 for the kept copy and 3
        // for the alias. Exactly kMaxYamlValues still passes.
        values_ += values;
        if (values_ > kMaxYamlValues)
            stop(line, "more than " + withCommas(kMaxYamlValues) + " values in one file (limit " + withCommas(kMaxYamlValues) +
                           ", an alias counting what it repeats)");
        bytes_ += bytes;
        if (bytes_ > kMaxTextBytes)
            stop(line, "aliases repeat more than " + megabytes(kMaxTextBytes) + " of text (limit " + megabytes(kMaxTextBytes) + ")");
    }

    void done(Value v, int line, int height, long values, size_t bytes, YAML::anchor_t anchor) {
        if (anchor != YAML::NullAnchor) {
            // The copy kept for aliases is memory too.
            book(line, values, bytes, 0);
            // Lists and maps were named in open(), and anchorName_ is empty by now; without this
            // test their names would be overwritten with nothing.
            if (!names_.count(anchor)) names_[anchor] = std::move(anchorName_);
            anchorName_.clear();
            anchors_[anchor] = Anchor{v, height, values, bytes};
        }
        if (stack_.empty()) {
            root_ = std::move(v);
            return;
        }
        Open& parent = stack_.back();
        parent.height = std::max(parent.height, height + 1);
        parent.values += values;
        parent.bytes += bytes;
        if (parent.value.kind == Value::Kind::List) {
            if (v.isNull() && v.line == 0) v.line = parent.value.line;
            parent.value.items.push_back(std::move(v));
            return;
        }
        if (parent.wantKey) {
            // Flipped before the key is judged, so that even a rejected key keeps keys and values
            // paired.
            parent.wantKey = false;
            parent.keyLine = line > 0 ? line : parent.value.line;
            parent.skipValue = true;
            if (v.kind == Value::Kind::List || v.kind == Value::Kind::Map || v.kind == Value::Kind::Null) {
                fail(parent.keyLine, "a key must be a plain name, not a list or a map");
            } else if (known(parent, v.text)) {
                // The first entry stays and the later value is dropped; reading continues, so one
                // pass can report several bad keys.
                fail(parent.keyLine, "duplicate key '" + v.text + "'");
            } else {
                parent.key = std::move(v.text);
                parent.skipValue = false;
            }
            return;
        }
        parent.wantKey = true;
        if (parent.skipValue) return;
        // A key with nothing after it reads as null on the following line; the key's is where the
        // designer looks.
        if (v.isNull()) v.line = parent.keyLine;
        // With 16 entries stored, the 17th copies their keys into the set and adds its own; from
        // then on each new key is added too.
        if (!parent.keys.empty() || parent.value.entries.size() >= kLinearKeys) {
            if (parent.keys.empty())
                for (auto& [k, _] : parent.value.entries) parent.keys.insert(k);
            // Must come before the key is moved into the entry below.
            parent.keys.insert(parent.key);
        }
        parent.value.entries.emplace_back(std::move(parent.key), std::move(v));
    }

    static bool known(const Open& map, const std::string& key) {
        // A set that is not empty holds every accepted key, so its answer is final.
        if (!map.keys.empty()) return map.keys.count(key) > 0;
        for (auto& [k, _] : map.value.entries)
            if (k == key) return true;
        return false;
    }

    void fail(int line, std::string message) {
        problems_.push_back({line, std::move(message)});
        ok_ = false;
    }
    void abort(int line, std::string message) {
        fail(line, std::move(message));
        aborted_ = true;
    }
    // Unwinds through yaml-cpp to run(). Stop does not derive from YAML::Exception, so the problem
    // is not reported a second time as a syntax error.
    [[noreturn]] void stop(int line, std::string message) {
        abort(line, std::move(message));
        throw Stop{};
    }

    std::vector<SyntaxProblem>& problems_;
    std::string_view text_;
    std::vector<Open> stack_;
    std::unordered_map<YAML::anchor_t, Anchor> anchors_;
    std::unordered_map<YAML::anchor_t, std::string> names_;
    std::string anchorName_;
    Value root_ = Value::makeNull(1);
    long values_ = 0;
    size_t bytes_ = 0;
    bool second_ = false, ok_ = true, aborted_ = false;
};

// The parser keeps every token of a flow collection ("[...]", "{...}") until it closes, so a file of
// one large nested flow list costs hundreds of megabytes before the reader sees a value. A first
// pass counts what flow collections hold (an entry per ',' and per opening bracket) and how deep
// they nest, skipping comments, quoted and block scalars, and refuses the file at the line where a
// limit is passed. Block collections are read as they stream and are left to the reader.
bool flowWithinLimits(std::string_view text, std::vector<SyntaxProblem>& problems) {
    long entries = 0;
    int depth = 0, line = 1;
    bool nodeStart = true;  // where a node may begin: a line's start, after ": ", "- ", "? ", or in flow after [ { ,
    size_t lineIndent = 0;
    auto fail = [&](std::string message) {
        problems.push_back({line, std::move(message)});
        return false;
    };
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            size_t j = i + 1;
            while (j < n && text[j] == ' ') ++j;
            lineIndent = j - i - 1;
            if (depth == 0) nodeStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (c == '#' && (i == 0 || space(text[i - 1]))) {
            while (i + 1 < n && text[i + 1] != '\n') ++i;
            continue;
        }
        if ((c == '"' || c == '\'') && nodeStart) {
            for (++i; i < n; ++i) {
                if (text[i] == '\n') ++line;
                if (c == '"' && text[i] == '\\') {
                    if (i + 1 < n && text[i + 1] == '\n') ++line;
                    ++i;
                } else if (text[i] == c) {
                    if (c == '\'' && i + 1 < n && text[i + 1] == '\'') ++i;
                    else break;
                }
            }
            nodeStart = false;
            continue;
        }
        if (depth == 0 && (c == '|' || c == '>') && nodeStart) {
            // A block scalar: every following line more indented than this one, or blank, is its text.
            const size_t indent = lineIndent;
            while (i < n && text[i] != '\n') ++i;
            while (i < n) {
                size_t k = i + 1;
                while (k < n && text[k] == ' ') ++k;
                const bool blank = k >= n || text[k] == '\n' || text[k] == '\r';
                if (!blank && k - (i + 1) <= indent) break;
                ++line;
                i = k;
                while (i < n && text[i] != '\n') ++i;
            }
            if (i < n) --i;  // the newline is the loop's own
            continue;
        }
        if ((c == '[' || c == '{') && (depth > 0 || nodeStart)) {
            if (++depth > kMaxYamlDepth) return fail("nested too deep (limit " + std::to_string(kMaxYamlDepth) + " levels)");
            ++entries;
            nodeStart = true;
        } else if (depth > 0 && (c == ']' || c == '}')) {
            --depth;
            nodeStart = false;
        } else if (depth > 0 && c == ',') {
            ++entries;
            nodeStart = true;
        } else {
            // ": ", "- " and "? " open a node; anything else is inside one.
            nodeStart = (c == ':' || c == '-' || c == '?') && (i + 1 >= n || space(text[i + 1]));
        }
        if (entries > kMaxYamlValues)
            return fail("more than " + withCommas(kMaxYamlValues) + " values in one file (limit " + withCommas(kMaxYamlValues) +
                        ", an alias counting what it repeats)");
    }
    return true;
}

}  // namespace

std::string tooLargeMessage(std::uintmax_t bytes, std::uintmax_t limit) {
    return "too large (" + withCommas(bytes) + " bytes, limit " + megabytes(limit) + ")";
}

bool parseYaml(std::string_view text, Value& out, std::vector<SyntaxProblem>& problems) {
    out = Value::makeNull(1);
    if (text.size() > kMaxYamlFileBytes) {
        problems.push_back({0, tooLargeMessage(text.size())});
        return false;
    }
    try {
        if (!flowWithinLimits(text, problems)) return false;
        Reader r(text, problems);
        return r.run(out);
    } catch (const std::exception& e) {
        out = Value::makeNull(1);
        problems.push_back({0, std::string("cannot read the file: ") + e.what()});
        return false;
    }
}

}  // namespace zy::scenefile
