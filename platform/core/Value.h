#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zy {

// Format-neutral tree of designer data (a field's value or an operation's argument), carrying the
// source line so every decoding error can point at the file.
struct Value {
    enum class Kind { Null, Bool, Number, String, List, Map };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // String, and the raw scalar text of Bool/Number
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> entries;
    int line = 0;

    // Defined after the class: Clang otherwise instantiates pair<string, Value> while Value is incomplete.
    Value();

    static Value makeNull(int line = 0) { Value v; v.line = line; return v; }
    static Value makeBool(bool b, int line = 0) { Value v; v.kind = Kind::Bool; v.boolean = b; v.text = b ? "true" : "false"; v.line = line; return v; }
    static Value makeNumber(double n, int line = 0) { Value v; v.kind = Kind::Number; v.number = n; v.line = line; return v; }
    static Value makeString(std::string s, int line = 0) { Value v; v.kind = Kind::String; v.text = std::move(s); v.line = line; return v; }
    static Value makeList(std::vector<Value> items, int line = 0) { Value v; v.kind = Kind::List; v.items = std::move(items); v.line = line; return v; }
    static Value makeMap(std::vector<std::pair<std::string, Value>> entries, int line = 0) { Value v; v.kind = Kind::Map; v.entries = std::move(entries); v.line = line; return v; }

    bool isNull() const { return kind == Kind::Null; }
    const Value* get(std::string_view key) const {
        for (auto& [k, v] : entries)
            if (k == key) return &v;
        return nullptr;
    }
    static const char* kindName(Kind k) {
        switch (k) {
            case Kind::Null: return "nothing";
            case Kind::Bool: return "a bool";
            case Kind::Number: return "a number";
            case Kind::String: return "a string";
            case Kind::List: return "a list";
            case Kind::Map: return "a map";
        }
        return "?";
    }
};

inline Value::Value() = default;

}  // namespace zy
