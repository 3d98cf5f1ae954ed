/*
 * Reads GNU gettext PO text and answers lookups in the interface language. PoCatalogue::parse
 * collects entries line by line and passes the header's Plural-Forms to PluralRule::parse, which
 * builds an expression tree that form() evaluates for a count. Catalogue::setLanguage loads one
 * language's file; tr and trn then search the parsed entries and fall back to missing, which logs
 * a key and holds it. The references they return point into this loaded data, so they must not be
 * kept across a change of language.
 */
#include "platform/services/Catalogue.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Resources.h"

namespace zy {

// ---- plural expressions -------------------------------------------------------------------------

struct PluralRule::Node {
    enum Kind { Num, N, Not, Bin, Cond } kind = Num;
    unsigned long value = 0;
    std::string op;
    // Not uses a alone, Bin a and b, and Cond a as the condition with b and c as its outcomes. The
    // parser returns null instead of building a node that lacks a child, so eval follows these
    // pointers unchecked.
    std::unique_ptr<Node> a, b, c;

    unsigned long eval(unsigned long n) const {
        switch (kind) {
            case Num: return value;
            case N: return n;
            case Not: return !a->eval(n);
            case Cond: return a->eval(n) ? b->eval(n) : c->eval(n);
            case Bin: break;
        }
        const unsigned long x = a->eval(n);
        if (op == "&&") return x && b->eval(n);
        if (op == "||") return x || b->eval(n);
        const unsigned long y = b->eval(n);
        if (op == "==") return x == y;
        if (op == "!=") return x != y;
        if (op == "<") return x < y;
        if (op == ">") return x > y;
        if (op == "<=") return x <= y;
        if (op == ">=") return x >= y;
        if (op == "+") return x + y;
        if (op == "-") return x - y;
        if (op == "*") return x * y;
        // Dividing by zero is undefined behaviour in C++, so a zero divisor gives 0 here and for
        // %.
        if (op == "/") return y ? x / y : 0;
        if (op == "%") return y ? x % y : 0;
        return 0;
    }
};

namespace {

// Recursive descent over C's precedence: ?: < || < && < == != < relational < + - < * / % < unary.
class PluralParser {
public:
    explicit PluralParser(std::string_view s) : s_(s) {}
    using Ptr = std::unique_ptr<PluralRule::Node>;

    // One expression must use up the whole text. After "n != 1)" the bracket is left over, so the
    // result is null and error names it.
    Ptr whole() {
        Ptr e = conditional();
        skip();
        if (e && pos_ != s_.size()) return fail("unexpected '" + std::string(s_.substr(pos_, 1)) + "'");
        return e;
    }
    std::string error;

private:
    // Keeps the first message, since callers fail in turn as the null travels up. For "(+" the
    // inner call reports the +, and the later complaint about the missing bracket is dropped.
    Ptr fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return nullptr;
    }
    void skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    bool eat(std::string_view t) {
        skip();
        if (s_.substr(pos_, t.size()) != t) return false;
        // "<" must not take the first half of "<=", "!" of "!=".
        if (t.size() == 1 && (t == "<" || t == ">" || t == "!" || t == "=") && s_.substr(pos_ + 1, 1) == "=")
            return false;
        pos_ += t.size();
        return true;
    }
    Ptr node(std::string op, Ptr a, Ptr b) {
        if (!a || !b) return nullptr;
        auto n = std::make_unique<PluralRule::Node>();
        n->kind = PluralRule::Node::Bin;
        n->op = std::move(op);
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }
    // Both outcomes are read by conditional itself, so a chain groups to the right: "n==1 ? 0 :
    // n==2 ? 1 : 2" takes the second test as the else part of the first and gives 2 for n = 5.
    Ptr conditional() {
        Ptr c = binary(0);
        if (!c || !eat("?")) return c;
        Ptr yes = conditional();
        if (!eat(":")) return fail("'?' without ':'");
        Ptr no = conditional();
        if (!yes || !no) return nullptr;
        auto n = std::make_unique<PluralRule::Node>();
        n->kind = PluralRule::Node::Cond;
        n->a = std::move(c);
        n->b = std::move(yes);
        n->c = std::move(no);
        return n;
    }
    // Each level reads its operands from the next tighter one, with unary past the last. Folding
    // into left while looping groups equal operators from the left: 10 - 3 - 2 becomes (10 - 3) -
    // 2 = 5.
    Ptr binary(int level) {
        static const std::vector<std::vector<std::string_view>> levels = {
            {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"}};
        if (level == static_cast<int>(levels.size())) return unary();
        Ptr left = binary(level + 1);
        for (;;) {
            if (!left) return nullptr;
            bool found = false;
            for (std::string_view op : levels[static_cast<size_t>(level)]) {
                if (eat(op)) {
                    left = node(std::string(op), std::move(left), binary(level + 1));
                    found = true;
                    break;
                }
            }
            if (!found) return left;
        }
    }
    Ptr unary() {
        if (eat("!")) {
            Ptr a = unary();
            if (!a) return nullptr;
            auto n = std::make_unique<PluralRule::Node>();
            n->kind = PluralRule::Node::Not;
            n->a = std::move(a);
            return n;
        }
        if (eat("(")) {
            Ptr e = conditional();
            if (!eat(")")) return fail("'(' without ')'");
            return e;
        }
        skip();
        if (pos_ < s_.size() && s_[pos_] == 'n') {
            ++pos_;
            auto n = std::make_unique<PluralRule::Node>();
            n->kind = PluralRule::Node::N;
            return n;
        }
        if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            auto n = std::make_unique<PluralRule::Node>();
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                n->value = n->value * 10 + static_cast<unsigned long>(s_[pos_++] - '0');
            return n;
        }
        return fail(pos_ < s_.size() ? "unexpected '" + std::string(s_.substr(pos_, 1)) + "'" : "the expression ends early");
    }

    std::string_view s_;
    size_t pos_ = 0;
};

// The text between key and the next semicolon, or up to the end without one; empty when key is
// absent. In "nplurals=2; plural=(n != 1);" the key "plural=" can't match inside "nplurals=",
// because of the s before the equals sign, so it yields "(n != 1)".
std::string_view valueAfter(std::string_view s, std::string_view key) {
    const size_t at = s.find(key);
    if (at == std::string_view::npos) return {};
    s.remove_prefix(at + key.size());
    const size_t end = s.find(';');
    return s.substr(0, end);
}

}  // namespace

// Defined here, where Node is complete: unique_ptr must see the whole type to delete it, and the
// header only declares it.
PluralRule::~PluralRule() = default;

std::unique_ptr<PluralRule> PluralRule::parse(std::string_view forms, std::string* error) {
    const std::string_view count = valueAfter(forms, "nplurals=");
    const std::string_view expr = valueAfter(forms, "plural=");
    std::unique_ptr<PluralRule> rule(new PluralRule);
    int c = 0;
    // The test against 100 comes before the multiplication, so c can't pass 1009; 1234 reaches 123
    // and is then refused. A stray character also resets c to 0, which the check below rejects, as
    // it does an absent nplurals.
    for (char ch : count) {
        if (std::isspace(static_cast<unsigned char>(ch))) continue;
        if (!std::isdigit(static_cast<unsigned char>(ch)) || c > 100) {
            c = 0;
            break;
        }
        c = c * 10 + (ch - '0');
    }
    if (c < 1) {
        if (error) *error = "Plural-Forms has no nplurals of 1 or more";
        return nullptr;
    }
    PluralParser p(expr);
    rule->expr_ = p.whole();
    if (!rule->expr_) {
        if (error) *error = "Plural-Forms: " + (p.error.empty() ? std::string("no plural expression") : p.error);
        return nullptr;
    }
    rule->count_ = c;
    return rule;
}

// An expression may yield a number beyond the declared forms: with a count of 2, a result of 5
// becomes form 1. Comparing as unsigned, before the cast to int, keeps a huge value from turning
// negative.
int PluralRule::form(unsigned long n) const {
    const unsigned long f = expr_ ? expr_->eval(n) : (n != 1);
    return f >= static_cast<unsigned long>(count_) ? count_ - 1 : static_cast<int>(f);
}

// ---- PO files -----------------------------------------------------------------------------------

namespace {

// The string of a line such as `msgid "a\"b"`, unescaped; false when it is not one quoted string.
bool quoted(std::string_view s, std::string& out) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    s = s.substr(1, s.size() - 2);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash in last place escapes what looked like the closing quote, so the string has
        // no end.
        if (++i == s.size()) return false;
        switch (s[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            default: return false;
        }
    }
    return true;
}

}  // namespace

PoCatalogue PoCatalogue::parse(std::string_view text, std::vector<std::string>* problems) {
    PoCatalogue cat;
    struct Pending {
        std::string ctxt, id, plural;
        std::map<int, std::string> strs;
        bool hasId = false, fuzzy = false, obsolete = false;
        int line = 0;
    } cur;
    // The field of cur that the latest keyword opened; a line with just a quoted string is
    // appended to it, which lets long texts span lines. Map nodes don't move, so a pointer into
    // strs survives the adding of further indices.
    std::string* target = nullptr;
    auto problem = [&](int line, const std::string& what) {
        if (problems) problems->push_back("line " + std::to_string(line) + ": " + what);
    };
    auto finish = [&] {
        if (cur.hasId && !cur.obsolete) {
            // An entry with neither msgid nor context is the PO header. It is tested before the
            // fuzzy mark, so a fuzzy header still supplies the plural rule.
            if (cur.id.empty() && cur.ctxt.empty()) {
                const std::string& header = cur.strs[0];
                const size_t at = header.find("Plural-Forms:");
                if (at != std::string::npos) {
                    // 13 is the length of "Plural-Forms:". The value runs to the next line break;
                    // with none, the subtraction leaves a count past the end, which substr cuts to
                    // the rest.
                    cat.pluralForms = header.substr(at + 13, header.find('\n', at) - at - 13);
                    std::string err;
                    cat.rule = PluralRule::parse(cat.pluralForms, &err);
                    if (!cat.rule) problem(cur.line, err);
                }
            } else if (!cur.fuzzy) {
                Entry e;
                e.plural = cur.plural;
                // Indices may have gaps: msgstr[0] and msgstr[2] give three strings with an empty
                // one at 1, so positions still match the rule's form numbers.
                const int n = cur.strs.empty() ? 0 : cur.strs.rbegin()->first + 1;
                for (int i = 0; i < n; ++i) e.strings.push_back(cur.strs.count(i) ? cur.strs[i] : std::string());
                const std::string key = cur.ctxt.empty() ? cur.id : cur.ctxt + '\x04' + cur.id;
                if (!cat.entries.emplace(key, std::move(e)).second) problem(cur.line, "msgid \"" + cur.id + "\" again");
            }
        }
        cur = Pending{};
        // target pointed into the entry just replaced, so it must be dropped with it.
        target = nullptr;
    };
    int lineNo = 0;
    size_t pos = 0;
    bool fuzzyNext = false;
    while (pos <= text.size()) {
        const size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        std::string_view t = line;
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
        if (t.empty()) continue;
        if (t.front() == '#') {
            if (t.substr(0, 2) == "#,") {
                if (cur.hasId) finish();
                // The mark precedes its entry, so it waits in fuzzyNext, past any msgctxt, until
                // the next msgid takes it. finish then leaves that entry out, and its text counts
                // as untranslated.
                if (t.find("fuzzy") != std::string_view::npos) fuzzyNext = true;
            }
            if (t.substr(0, 2) == "#~") {
                if (cur.hasId && !cur.obsolete) finish();
            }
            continue;
        }
        // The word must be followed by a blank, a quote or the end of the line, so that "msgid"
        // doesn't take "msgid_plural".
        auto keyword = [&](std::string_view k) {
            if (t.substr(0, k.size()) != k) return false;
            return t.size() == k.size() || t[k.size()] == ' ' || t[k.size()] == '\t' || t[k.size()] == '"';
        };
        std::string value;
        std::string_view rest;
        if (keyword("msgctxt")) {
            // A context opens a new entry, closing the one before. The msgid after it finds hasId
            // false and so keeps this context.
            if (cur.hasId) finish();
            target = &cur.ctxt;
            rest = t.substr(7);
        } else if (keyword("msgid_plural")) {
            target = &cur.plural;
            rest = t.substr(12);
        } else if (keyword("msgid")) {
            if (cur.hasId) finish();
            cur.hasId = true;
            cur.fuzzy = fuzzyNext;
            fuzzyNext = false;
            cur.line = lineNo;
            target = &cur.id;
            rest = t.substr(5);
        } else if (t.substr(0, 6) == "msgstr") {
            int index = 0;
            rest = t.substr(6);
            if (!rest.empty() && rest.front() == '[') {
                const size_t close = rest.find(']');
                if (close == std::string_view::npos) {
                    problem(lineNo, "msgstr[ without ]");
                    continue;
                }
                index = std::atoi(std::string(rest.substr(1, close - 1)).c_str());
                if (index < 0 || index > 100) {
                    problem(lineNo, "msgstr index out of range");
                    continue;
                }
                rest = rest.substr(close + 1);
            }
            if (!cur.hasId) {
                problem(lineNo, "msgstr without msgid");
                target = nullptr;
                continue;
            }
            target = &cur.strs[index];
        } else if (t.front() == '"') {
            rest = t;
            if (!target) {
                problem(lineNo, "a string that belongs to no keyword");
                continue;
            }
        } else {
            problem(lineNo, "cannot read \"" + std::string(t.substr(0, 40)) + "\"");
            continue;
        }
        if (!quoted(rest, value)) {
            problem(lineNo, "expected one string in double quotes");
            continue;
        }
        if (target) *target += value;
    }
    // No further line comes to close the last entry.
    finish();
    return cat;
}

const std::string* PoCatalogue::find(std::string_view msgid) const {
    auto it = entries.find(msgid);
    if (it == entries.end() || it->second.strings.empty() || it->second.strings[0].empty()) return nullptr;
    return &it->second.strings[0];
}

// Looks up by the singular text, then picks a form: without a rule, 0 for n = 1 and 1 for other
// counts. A form the entry lacks or leaves empty gives null, and trn falls back to English.
const std::string* PoCatalogue::findPlural(std::string_view msgid, unsigned long n) const {
    auto it = entries.find(msgid);
    if (it == entries.end()) return nullptr;
    const size_t f = static_cast<size_t>(rule ? rule->form(n) : (n != 1));
    if (f >= it->second.strings.size() || it->second.strings[f].empty()) return nullptr;
    return &it->second.strings[f];
}

// ---- the service --------------------------------------------------------------------------------

std::shared_ptr<Catalogue> Catalogue::makeDefault(Runtime& runtime) {
    // The game's own catalogues; a content folder of scenes alone (a test's) has none and uses these.
    std::filesystem::path dir = runtime.use<Resources>().root() / "locale";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) dir = Resources::makeDefault()->root() / "locale";
    const float stored = runtime.use<Prefs>().getFloat(kPrefKey, 0);
    return std::make_shared<Catalogue>(dir.string(), fromPref(stored));
}

Catalogue::Catalogue(std::string dir, std::string_view language) : dir_(std::move(dir)) {
    if (!setLanguage(language)) setLanguage(kDefaultLanguage);
}

bool Catalogue::known(std::string_view language) {
    for (std::string_view l : kLanguages)
        if (l == language) return true;
    return false;
}

float Catalogue::prefValue(std::string_view language) {
    for (size_t i = 0; i < std::size(kLanguages); ++i)
        if (kLanguages[i] == language) return static_cast<float>(i);
    return 0;
}

// Converting back and comparing turns away fractions: 1 gives en, while 0.5 truncates to 0,
// differs from it and gives the default, as the out-of-range 7 and -1 do.
std::string_view Catalogue::fromPref(float value) {
    const long i = static_cast<long>(value);
    return i >= 0 && i < static_cast<long>(std::size(kLanguages)) && static_cast<float>(i) == value ? kLanguages[i]
                                                                                                   : kDefaultLanguage;
}

bool Catalogue::setLanguage(std::string_view language) {
    if (!known(language)) {
        Log::error("no interface language '" + std::string(language) + "' (zh-TW or en); the interface stays in " +
                   (language_.empty() ? std::string(kDefaultLanguage) : language_));
        return false;
    }
    if (language == language_) return true;
    language_ = std::string(language);
    // The held keys belong to the old language, and the new one must log its own gaps. Clearing
    // them ends the references that missing gave out.
    missing_.clear();
    const std::string path = dir_ + "/" + language_ + ".po";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::error("cannot read the catalogue " + path + "; the interface shows its English keys");
        po_ = PoCatalogue{};
        // Still true: the switch has been made, and with po_ emptied each lookup goes to missing.
        return true;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> problems;
    po_ = PoCatalogue::parse(ss.str(), &problems);
    for (const std::string& p : problems) Log::error(path + ", " + p);
    return true;
}

// Holding a copy of the key lets tr and trn return a reference that outlives the caller's msgid.
// Map nodes stay put as others are added, so it remains valid until the language changes.
const std::string& Catalogue::missing(std::string_view msgid) {
    auto it = missing_.find(msgid);
    if (it != missing_.end()) return it->second;
    Log::warning("no " + language_ + " text for \"" + std::string(msgid) + "\"; shown as it stands");
    return missing_.emplace(std::string(msgid), std::string(msgid)).first->second;
}

const std::string& Catalogue::tr(std::string_view msgid) {
    if (const std::string* s = po_.find(msgid)) return *s;
    return missing(msgid);
}

const std::string& Catalogue::trn(std::string_view msgid, std::string_view plural, unsigned long n) {
    if (const std::string* s = po_.findPlural(msgid, n)) return *s;
    return missing(n == 1 ? msgid : plural);
}

// Works in one pass and goes on behind each closing brace, so braces inside an inserted value
// aren't expanded again. With name = Ann, "{name} wins {x}" becomes "Ann wins {x}". If a name is
// given twice, the first value is used.
std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        const std::string_view name = text.substr(open + 1, close - open - 1);
        bool done = false;
        for (const auto& [k, v] : values) {
            if (k == name) {
                out.append(v);
                done = true;
                break;
            }
        }
        if (!done) out.append(text.substr(open, close - open + 1));
        i = close + 1;
    }
    // Copies what follows the last placeholder, including an opening brace that is never closed.
    out.append(text.substr(i));
    return out;
}

}  // namespace zy
