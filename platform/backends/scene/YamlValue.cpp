#include "platform/backends/scene/YamlValue.h"

#include <yaml-cpp/yaml.h>

#include <cctype>
#include <charconv>
#include <exception>
#include <set>

namespace zy::scenefile {
namespace {

// Aliases can make a small file expand into a huge (or, with a self-reference, endless) tree.
constexpr int kMaxDepth = 128;
constexpr long kMaxNodes = 200000;

bool isNullScalar(const std::string& s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

bool parseBool(const std::string& s, bool& out) {
    if (s == "true" || s == "True" || s == "TRUE") return out = true, true;
    if (s == "false" || s == "False" || s == "FALSE") return out = false, true;
    return false;
}

bool parseNumber(const std::string& s, double& out) {
    std::string_view v = s;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // from_chars would also take "inf" and "nan", which a designer means as words.
    size_t i = (!v.empty() && v.front() == '-') ? 1 : 0;
    if (i >= v.size() || !(std::isdigit(static_cast<unsigned char>(v[i])) || v[i] == '.')) return false;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size();
}

class Converter {
public:
    explicit Converter(std::vector<SyntaxProblem>& problems) : problems_(problems) {}

    bool convert(const YAML::Node& n, Value& out, int fallbackLine, int depth) {
        if (++nodes_ > kMaxNodes) return abort(fallbackLine, "the file expands to too many values (aliases repeated too often?)");
        if (depth > kMaxDepth) return abort(fallbackLine, "values are nested too deeply (an alias that contains itself?)");
        int line = n.Mark().line >= 0 ? n.Mark().line + 1 : fallbackLine;
        switch (n.Type()) {
            case YAML::NodeType::Undefined:
            case YAML::NodeType::Null:
                out = Value::makeNull(fallbackLine);
                return true;
            case YAML::NodeType::Scalar:
                scalar(n, out, line);
                return true;
            case YAML::NodeType::Sequence: {
                out = Value::makeList({}, line);
                out.items.reserve(n.size());
                bool ok = true;
                for (const auto& item : n) {
                    Value v;
                    ok = convert(item, v, line, depth + 1) && ok;
                    if (aborted_) return false;
                    out.items.push_back(std::move(v));
                }
                return ok;
            }
            case YAML::NodeType::Map: {
                out = Value::makeMap({}, line);
                bool ok = true;
                std::set<std::string> seen;
                for (const auto& kv : n) {
                    int keyLine = kv.first.Mark().line >= 0 ? kv.first.Mark().line + 1 : line;
                    if (!kv.first.IsScalar()) {
                        fail(keyLine, "a key must be a plain name, not a list or a map");
                        ok = false;
                        continue;
                    }
                    std::string key = kv.first.Scalar();
                    if (!seen.insert(key).second) {
                        fail(keyLine, "duplicate key '" + key + "'");
                        ok = false;
                        continue;
                    }
                    Value v;
                    // A key with nothing after it reads as null on the following line; the key's is
                    // where the designer looks.
                    ok = convert(kv.second, v, keyLine, depth + 1) && ok;
                    if (v.isNull()) v.line = keyLine;
                    if (aborted_) return false;
                    out.entries.emplace_back(std::move(key), std::move(v));
                }
                return ok;
            }
        }
        return true;
    }

private:
    void scalar(const YAML::Node& n, Value& out, int line) {
        const std::string& s = n.Scalar();
        const std::string& tag = n.Tag();
        bool quoted = tag == "!" || (tag.size() >= 4 && tag.compare(tag.size() - 4, 4, ":str") == 0);
        bool b = false;
        double d = 0;
        if (quoted) {
            out = Value::makeString(s, line);
        } else if (isNullScalar(s)) {
            out = Value::makeNull(line);
        } else if (parseBool(s, b)) {
            out = Value::makeBool(b, line);
            out.text = s;
        } else if (parseNumber(s, d)) {
            out = Value::makeNumber(d, line);
            out.text = s;
        } else {
            out = Value::makeString(s, line);
        }
    }

    void fail(int line, std::string message) { problems_.push_back({line, std::move(message)}); }
    bool abort(int line, std::string message) {
        fail(line, std::move(message));
        aborted_ = true;
        return false;
    }

    std::vector<SyntaxProblem>& problems_;
    long nodes_ = 0;
    bool aborted_ = false;
};

}  // namespace

bool parseYaml(std::string_view text, Value& out, std::vector<SyntaxProblem>& problems) {
    out = Value::makeNull(1);
    std::vector<YAML::Node> docs;
    try {
        docs = YAML::LoadAll(std::string(text));
    } catch (const YAML::Exception& e) {
        problems.push_back({e.mark.line >= 0 ? e.mark.line + 1 : 0, "syntax error: " + e.msg});
        return false;
    } catch (const std::exception& e) {
        problems.push_back({0, std::string("cannot read the file: ") + e.what()});
        return false;
    }
    if (docs.empty()) return true;
    if (docs.size() > 1) {
        problems.push_back({1, "the file holds more than one document ('---'); put one scene or template per file"});
        return false;
    }
    try {
        Converter c(problems);
        return c.convert(docs.front(), out, 1, 0);
    } catch (const std::exception& e) {
        problems.push_back({0, std::string("cannot read the file: ") + e.what()});
        return false;
    }
}

}  // namespace zy::scenefile
