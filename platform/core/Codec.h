#pragma once
#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/NearName.h"
#include "platform/core/Ref.h"
#include "platform/core/Value.h"

namespace zy {

class SceneObject;
class Component;

// What decoding designer data needs from whoever loads it (the scene file loader, a test).
class DecodeContext {
public:
    virtual ~DecodeContext() = default;
    // Reports a problem at a source line; decoding goes on so that all problems are seen at once.
    virtual void error(int line, const std::string& message) = 0;
    // Runs fn once every object of the scene being loaded exists (object references resolve then).
    virtual void defer(std::function<void()> fn) = 0;
    // Only valid inside a deferred function. Reports an error and returns null when nothing matches.
    virtual SceneObject* resolveObject(const Value& reference) = 0;
    // An asset of a kind ("sprite", "sound", "animation", ...) by name; null after an error.
    virtual std::shared_ptr<void> loadAsset(std::string_view kind, const Value& reference) = 0;
};

// Maps objects of a cloned template to their copies, so references inside the copy stay inside it.
class ObjectRemap {
public:
    virtual ~ObjectRemap() = default;
    virtual SceneObject* map(SceneObject* original) const = 0;
    virtual Component* map(Component* original) const = 0;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

// Plain records decodable from a map: specialise RecordFields<T> with a static fields() returning
// a tuple of recordField("name", &T::member).
template <class T>
struct RecordFields;
template <class T, class M>
struct RecordField {
    const char* name;
    M T::*member;
};
template <class T, class M>
constexpr RecordField<T, M> recordField(const char* name, M T::*member) {
    return {name, member};
}
template <class T>
concept Record = requires { RecordFields<T>::fields(); };

// decode(value, context, out) -> false after reporting through the context; kind() for messages.
template <class T, class Enable = void>
struct FieldCodec;

namespace detail {
inline bool expect(const Value& v, Value::Kind k, DecodeContext& ctx, const char* what) {
    if (v.kind == k) return true;
    ctx.error(v.line, std::string("expected ") + what + ", found " + Value::kindName(v.kind));
    return false;
}

// Whether d converts to T without leaving its range; whole numbers are checked by the caller.
template <class T>
bool fits(double d) {
    if constexpr (std::is_integral_v<T>) {
        // 2^digits is exact as a double, where the largest value itself may round up.
        const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
        return d < above && (std::is_signed_v<T> ? d >= -above : d >= 0);
    } else {
        return d >= std::numeric_limits<T>::lowest() && d <= std::numeric_limits<T>::max();
    }
}

std::string shownLimit(double limit);  // "3.40282e+38"
template <class T>
std::string shown(T limit) {
    if constexpr (std::is_integral_v<T>) return std::to_string(limit);
    else return shownLimit(static_cast<double>(limit));
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static std::string kind() { return "bool"; }
    static bool decode(const Value& v, DecodeContext& ctx, bool& out) {
        if (!detail::expect(v, Value::Kind::Bool, ctx, "a bool (true or false)")) return false;
        out = v.boolean;
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static std::string kind() { return std::is_integral_v<T> ? "whole number" : "number"; }
    static bool decode(const Value& v, DecodeContext& ctx, T& out) {
        if (!detail::expect(v, Value::Kind::Number, ctx, "a number")) return false;
        if constexpr (std::is_integral_v<T>) {
            if (v.number != std::floor(v.number)) {
                ctx.error(v.line, "expected a whole number, found " + v.text);
                return false;
            }
        }
        // Beyond the field's type the conversion is undefined: refused, with the range it has.
        if (!detail::fits<T>(v.number)) {
            ctx.error(v.line, "expected a " + kind() + " from " + detail::shown(std::numeric_limits<T>::lowest()) +
                                  " to " + detail::shown(std::numeric_limits<T>::max()) + ", found " + v.text);
            return false;
        }
        out = static_cast<T>(v.number);
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static std::string kind() { return "string"; }
    static bool decode(const Value& v, DecodeContext& ctx, std::string& out) {
        // Numbers and bools written without quotes are still fine as text.
        if (v.kind == Value::Kind::Bool || v.kind == Value::Kind::Number) {
            out = v.text;
            return true;
        }
        if (v.kind == Value::Kind::Null) {
            out.clear();
            return true;
        }
        if (!detail::expect(v, Value::Kind::String, ctx, "a string")) return false;
        out = v.text;
        return true;
    }
};

// Choice fields: an enum with a name table, written in scene files as one of its words.
//
//   template <> struct EnumNames<HAlign> {
//       static constexpr std::string_view what = "alignment";   // "unknown alignment 'lefft'"
//       static constexpr EnumName<HAlign> names[] = {{HAlign::Left, "left"}, {HAlign::Center, "center"}, ...};
//   };
//
// A value may have more than one word; its first is the one shown. Declare the table next to the
// enum, so every file that decodes the field sees it.
template <class E>
struct EnumName {
    E value;
    std::string_view name;
};
template <class E>
struct EnumNames;
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::what } -> std::convertible_to<std::string_view>;
    { EnumNames<E>::names[0].name } -> std::convertible_to<std::string_view>;
};

template <NamedEnum E>
std::optional<E> enumFromName(std::string_view word) {
    for (const auto& n : EnumNames<E>::names)
        if (n.name == word) return n.value;
    return std::nullopt;
}

// The value's first word; empty for a value outside the table.
template <NamedEnum E>
std::string_view enumName(E value) {
    for (const auto& n : EnumNames<E>::names)
        if (n.value == value) return n.name;
    return {};
}

// Every word, in table order.
template <NamedEnum E>
std::vector<std::string_view> enumWords() {
    std::vector<std::string_view> out;
    for (const auto& n : EnumNames<E>::names) out.push_back(n.name);
    return out;
}

namespace detail {
// "left, center or right"
std::string wordList(std::span<const std::string_view> words);
std::string unknownWord(std::string_view what, std::string_view word, std::span<const std::string_view> words);
}  // namespace detail

// "unknown alignment 'lefft' (did you mean 'left'?)", or with the accepted words when none is near.
template <NamedEnum E>
std::string unknownEnumWord(std::string_view word) {
    return detail::unknownWord(EnumNames<E>::what, word, enumWords<E>());
}

template <NamedEnum E>
struct FieldCodec<E> {
    static std::string kind() {
        return std::string(EnumNames<E>::what) + " (" + detail::wordList(enumWords<E>()) + ")";
    }
    static std::vector<std::string> choices() {
        std::vector<std::string> out;
        for (std::string_view w : enumWords<E>()) out.emplace_back(w);
        return out;
    }
    static bool decode(const Value& v, DecodeContext& ctx, E& out) {
        // A bool or number keeps its text: `align: 1` is an unknown word, not a value of the wrong kind.
        if (v.kind != Value::Kind::String && v.kind != Value::Kind::Bool && v.kind != Value::Kind::Number) {
            ctx.error(v.line, "expected the " + std::string(EnumNames<E>::what) + " as one word (" +
                                  detail::wordList(enumWords<E>()) + "), found " + Value::kindName(v.kind));
            return false;
        }
        if (auto e = enumFromName<E>(v.text)) {
            out = *e;
            return true;
        }
        ctx.error(v.line, unknownEnumWord<E>(v.text));
        return false;
    }
};

namespace detail {
// [a, b, ...] of exactly n numbers (or at least min of them, the rest keeping their value).
inline bool numbers(const Value& v, DecodeContext& ctx, float* out, size_t min, size_t n, const char* what) {
    if (v.kind != Value::Kind::List || v.items.size() < min || v.items.size() > n) {
        ctx.error(v.line, std::string("expected ") + what);
        return false;
    }
    for (size_t i = 0; i < v.items.size(); ++i) {
        if (v.items[i].kind != Value::Kind::Number) {
            ctx.error(v.items[i].line, std::string("expected ") + what);
            return false;
        }
        out[i] = static_cast<float>(v.items[i].number);
    }
    return true;
}
}  // namespace detail

template <>
struct FieldCodec<Vec2> {
    static std::string kind() { return "vector [x, y]"; }
    static bool decode(const Value& v, DecodeContext& ctx, Vec2& out) {
        float f[2] = {out.x, out.y};
        if (!detail::numbers(v, ctx, f, 2, 2, "a vector [x, y]")) return false;
        out = {f[0], f[1]};
        return true;
    }
};

template <>
struct FieldCodec<Vec3> {
    static std::string kind() { return "vector [x, y, z]"; }
    static bool decode(const Value& v, DecodeContext& ctx, Vec3& out) {
        float f[3] = {out.x, out.y, out.z};
        if (!detail::numbers(v, ctx, f, 2, 3, "a vector [x, y] or [x, y, z]")) return false;
        out = {f[0], f[1], f[2]};
        return true;
    }
};

template <>
struct FieldCodec<std::pair<float, float>> {
    static std::string kind() { return "pair [low, high]"; }
    static bool decode(const Value& v, DecodeContext& ctx, std::pair<float, float>& out) {
        float f[2];
        if (!detail::numbers(v, ctx, f, 2, 2, "a pair [low, high]")) return false;
        out = {f[0], f[1]};
        return true;
    }
};

// Colours: [r, g, b] or [r, g, b, a] with components 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static std::string kind() { return "colour"; }
    static bool decode(const Value& v, DecodeContext& ctx, Color& out);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string kind() { return "list of " + FieldCodec<T>::kind(); }
    static bool decode(const Value& v, DecodeContext& ctx, std::vector<T>& out) {
        if (v.kind == Value::Kind::Null) {
            out.clear();
            return true;
        }
        if (!detail::expect(v, Value::Kind::List, ctx, "a list")) return false;
        // Sized before decoding: deferred references write into the elements, which must not move.
        out.assign(v.items.size(), T{});
        bool ok = true;
        for (size_t i = 0; i < v.items.size(); ++i) ok = FieldCodec<T>::decode(v.items[i], ctx, out[i]) && ok;
        return ok;
    }
};

template <Record T>
struct FieldCodec<T> {
    static std::string kind() { return "record"; }
    static bool decode(const Value& v, DecodeContext& ctx, T& out) {
        if (!detail::expect(v, Value::Kind::Map, ctx, "a record (a map of fields)")) return false;
        bool ok = true;
        auto fields = RecordFields<T>::fields();
        for (auto& [key, value] : v.entries) {
            bool known = false;
            std::apply(
                [&, &key = key, &value = value](auto&... f) {
                    ((key == f.name ? (known = true, ok = decodeMember(value, ctx, out.*(f.member)) && ok) : false), ...);
                },
                fields);
            if (!known) {
                ctx.error(value.line, "unknown field '" + key + "' in record");
                ok = false;
            }
        }
        return ok;
    }
    template <class M>
    static bool decodeMember(const Value& v, DecodeContext& ctx, M& m) {
        return FieldCodec<M>::decode(v, ctx, m);
    }
};

// An object reference: a path from the scene root ("Canvas/Panel/Button"), resolved once the whole
// scene exists. Empty (null) leaves the reference unset.
template <>
struct FieldCodec<Ref<SceneObject>> {
    static std::string kind() { return "object reference"; }
    static bool decode(const Value& v, DecodeContext& ctx, Ref<SceneObject>& out);
};

// A component reference: the first component of that type on the referenced object.
namespace detail {
// Dependent on O so that the body compiles where SceneObject is complete.
template <class T, class O>
T* componentOf(O* object) {
    return object->template get<T>();
}
template <class O>
std::string pathOf(O* object) {
    return object->path();
}
}  // namespace detail

template <class T>
    requires std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
    static std::string kind() { return "component reference"; }
    static bool decode(const Value& v, DecodeContext& ctx, Ref<T>& out) {
        out.reset();
        if (v.isNull()) return true;
        ctx.defer([&out, v, &ctx] {
            if (auto* o = ctx.resolveObject(v)) {
                if (T* c = detail::componentOf<T>(o))
                    out.reset(c);
                else
                    ctx.error(v.line, "object '" + detail::pathOf(o) + "' has no component of the referenced type");
            }
        });
        return true;
    }
};

// Cloning: references into the template's subtree are redirected to the copy.
template <class T>
struct FieldRemap {
    static void apply(T&, const ObjectRemap&) {}
};
template <>
struct FieldRemap<Ref<SceneObject>> {
    static void apply(Ref<SceneObject>& r, const ObjectRemap& m);
};
template <class T>
    requires std::is_base_of_v<Component, T>
struct FieldRemap<Ref<T>> {
    static void apply(Ref<T>& r, const ObjectRemap& m) {
        if (T* c = r.get()) r.reset(dynamic_cast<T*>(m.map(static_cast<Component*>(c))));
    }
};
template <class T>
struct FieldRemap<std::vector<T>> {
    static void apply(std::vector<T>& v, const ObjectRemap& m) {
        for (auto& e : v) FieldRemap<T>::apply(e, m);
    }
};

}  // namespace zy
