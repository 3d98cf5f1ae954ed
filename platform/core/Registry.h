/*
 * Turns the declarations beside a component class into a TypeInfo, a record of type-erased
 * closures that create the component, read, copy, remap and print its fields, and start its
 * operations and routines. ZY_REGISTER passes its declarations to registerType, which runs each on
 * a new TypeInfo, links the lookups and hands the result to Registry. The closures cast Component&
 * straight to the registered class without a check, so they may be given only components of that
 * class or of one derived from it.
 */
#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Lookup.h"
#include "platform/core/Routine.h"

namespace zy {

// A forward declaration is enough, as the casts from Component sit in templates that are compiled
// where ZY_REGISTER names a complete class.
class Component;

struct FieldInfo {
    std::string name;
    std::string kind;  // for messages: "number", "list of string", ...
    std::vector<std::string> choices;  // the words a choice field accepts; empty for other fields
    std::function<bool(Component&, const Value&, DecodeContext&)> decode;
    // Both components must be of the registered class, since each is cast to it unchecked.
    std::function<void(Component& dst, const Component& src)> copy;
    std::function<void(Component&, const ObjectRemap&)> remap;
    // The value as a scene file would write it, for a field of one plain word (a number, a bool, a
    // text, an enum); none for the others. Scripts compare fields with it (expect-field).
    std::function<std::optional<std::string>(const Component&)> text;
    // The key is built from the class that declares the member, so an inherited member named
    // through the derived class compares equal to the same member named through its base.
    MemberKey member;
};

// An operation or routine parameter: nothing, or one value of a decodable type.
struct ParamInfo {
    // While this is false, kind and decode are empty, and calling the empty decode would throw;
    // test it first.
    bool present = false;
    std::string kind;
    // Replaces the content of the std::any with a value of the parameter's type, then fills it in
    // place. On a false result the std::any still holds such a value, so the result has to be
    // checked.
    std::function<bool(const Value&, DecodeContext&, std::any&)> decode;
};

// An argument from a scene file goes through param.decode into a std::any, which call then unpacks
// for the method. C++ callers can skip the decoding and put a value into the std::any themselves.
struct OpInfo {
    std::string name;
    ParamInfo param;
    // False (after logging one error) when the argument does not fit the parameter.
    std::function<bool(Component&, const std::any&)> call;
    MemberKey member;  // the method, for typed calls
};

struct RoutineInfo {
    std::string name;
    ParamInfo param;
    // An invalid Routine (after logging one error) when the argument does not fit.
    std::function<Routine(Component&, const std::any&)> make;
};

struct TypeInfo {
    std::string name;
    // Stands for "not set" until registerType stores the class, as std::type_index has no empty
    // state.
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    // This list and the next two keep declaration order, and a search by name returns the first
    // match, so a repeated name hides the later entry.
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<RoutineInfo> routines;
    // Scene objects the component finds, in declaration order (LookupDecl.h).
    std::vector<LookupInfo> lookups;

    const FieldInfo* field(std::string_view n) const;
    const FieldInfo* field(const MemberKey& member) const;
    int lookup(const MemberKey& member) const;  // index into lookups, -1 when none binds it
    const OpInfo* op(std::string_view n) const;
    const OpInfo* op(const MemberKey& method) const;
    const RoutineInfo* routine(std::string_view n) const;
};

class Registry {
public:
    static const TypeInfo* find(std::string_view name);
    // Matches the exact type only: asking for a base class does not find the classes derived from
    // it. Null when the type is not registered.
    static const TypeInfo* find(std::type_index type);
    template <class T>
    static const TypeInfo* find() {
        return find(std::type_index(typeid(T)));
    }
    // In name order, because the entries come from a sorted map.
    static std::vector<const TypeInfo*> all();
    // A name that is already taken keeps its first entry, so pointers handed out earlier never see
    // their TypeInfo change.
    static void add(TypeInfo info);
};

namespace detail {

std::string argumentMismatch(std::string_view what, std::string_view name, std::string_view kind);

// Reads an argument of parameter type A out of a std::any, converting numbers between kinds and
// object handles between raw and tracked forms.
// Resolves each lookup's dependencies and designer field once all declarations are in.
void linkLookups(TypeInfo& info);

// std::any_cast matches only the exact stored type, so an int 3 would not fit a float parameter
// without the branches below, which turn it into 3.0f. The exact type is tried first, and out is
// left untouched when nothing fits.
template <class A>
bool readArgument(const std::any& a, A& out) {
    if (auto* p = std::any_cast<A>(&a)) {
        out = *p;
        return true;
    }
    // Only float, double and int are converted. A stored 2.7f read as int gives 2, while a stored
    // bool fits only a bool parameter.
    if constexpr (std::is_arithmetic_v<A>) {
        if (auto* p = std::any_cast<float>(&a)) return out = static_cast<A>(*p), true;
        if (auto* p = std::any_cast<double>(&a)) return out = static_cast<A>(*p), true;
        if (auto* p = std::any_cast<int>(&a)) return out = static_cast<A>(*p), true;
    } else if constexpr (std::is_same_v<A, std::string>) {
        // A string literal put into a std::any is stored as const char*, not as std::string. The
        // pointer must not be null, as its text is copied.
        if (auto* p = std::any_cast<const char*>(&a)) return out = *p, true;
    } else if constexpr (std::is_pointer_v<A>) {
        using T = std::remove_pointer_t<A>;
        // Gives null when the object has been destroyed since the Ref was stored.
        if (auto* p = std::any_cast<Ref<T>>(&a)) return out = p->get(), true;
    } else if constexpr (IsRef<A>::value) {
        using T = typename IsRef<A>::Target;
        if (auto* p = std::any_cast<T*>(&a)) return out = Ref<T>(*p), true;
    }
    return false;
}

// Numbers with the digits a float needs to read back the same.
std::string fieldNumberText(double v);

template <class M>
std::optional<std::string> fieldText(const M& m) {
    // Has to come before the arithmetic test: bool counts as arithmetic too and would be written
    // as 1 or 0 instead of true or false.
    if constexpr (std::is_same_v<M, bool>)
        return std::string(m ? "true" : "false");
    else if constexpr (std::is_arithmetic_v<M>)
        return fieldNumberText(static_cast<double>(m));
    else if constexpr (std::is_same_v<M, std::string>)
        return m;
    else if constexpr (NamedEnum<M>)
        return std::string(enumName(m));
    else
        return std::nullopt;
}

// Decaying A makes a const std::string& parameter travel as a std::string, so the std::any owns
// its value and does not refer to the caller's.
template <class A>
ParamInfo makeParam() {
    using D = std::decay_t<A>;
    ParamInfo p;
    p.present = true;
    if constexpr (std::is_pointer_v<D>) {
        using T = std::remove_pointer_t<D>;
        // A raw pointer parameter is decoded and kept as a Ref, so an object that dies between
        // decoding and the call arrives as null instead of dangling. readArgument turns the Ref
        // back into a pointer at the call.
        p.kind = FieldCodec<Ref<T>>::kind();
        p.decode = [](const Value& v, DecodeContext& ctx, std::any& out) {
            out = Ref<T>();
            auto* slot = std::any_cast<Ref<T>>(&out);
            return FieldCodec<Ref<T>>::decode(v, ctx, *slot);
        };
    } else {
        p.kind = FieldCodec<D>::kind();
        p.decode = [](const Value& v, DecodeContext& ctx, std::any& out) {
            // The assignment gives the std::any its type; without it the any_cast below would
            // return null.
            out = D{};
            return FieldCodec<D>::decode(v, ctx, *std::any_cast<D>(&out));
        };
    }
    return p;
}

}  // namespace detail

// Declaration helpers, used inside ZY_REGISTER.
template <class C, class M, class B>
auto field(std::string name, M B::*member) {
    // Nothing is registered yet: the returned closure adds the field once registerType runs it. C
    // is the class being registered, while B may be a base class that declares the member.
    return [name = std::move(name), member](TypeInfo& info) {
        FieldInfo f;
        f.name = name;
        f.kind = FieldCodec<M>::kind();
        // Codecs without a choices() function leave the list empty.
        if constexpr (requires { FieldCodec<M>::choices(); }) f.choices = FieldCodec<M>::choices();
        f.decode = [member](Component& c, const Value& v, DecodeContext& ctx) {
            return FieldCodec<M>::decode(v, ctx, static_cast<C&>(c).*member);
        };
        // A plain assignment, so a copied Ref still points at the object the source refers to;
        // remap is a separate step.
        f.copy = [member](Component& dst, const Component& src) {
            static_cast<C&>(dst).*member = static_cast<const C&>(src).*member;
        };
        f.remap = [member](Component& c, const ObjectRemap& m) { FieldRemap<M>::apply(static_cast<C&>(c).*member, m); };
        f.text = [member](const Component& c) { return detail::fieldText(static_cast<const C&>(c).*member); };
        f.member = MemberKey::of(member);
        info.fields.push_back(std::move(f));
    };
}

// Chosen for methods without a parameter, the next overload for those with exactly one. An
// overloaded method has to be cast to one signature before it can be passed.
template <class C, class B>
auto op(std::string name, void (B::*method)()) {
    return [name = std::move(name), method](TypeInfo& info) {
        OpInfo o;
        o.name = name;
        o.member = MemberKey::of(method);
        // Whatever argument is given is ignored, so this call cannot fail on a mismatch.
        o.call = [method](Component& c, const std::any&) {
            (static_cast<C&>(c).*method)();
            return true;
        };
        info.ops.push_back(std::move(o));
    };
}

template <class C, class B, class A>
auto op(std::string name, void (B::*method)(A)) {
    return [name = std::move(name), method](TypeInfo& info) {
        OpInfo o;
        o.name = name;
        o.member = MemberKey::of(method);
        o.param = detail::makeParam<A>();
        // The name and kind are copied into the closure because o is moved into the list below and
        // the closure outlives this declaration.
        o.call = [method, n = name, kind = o.param.kind](Component& c, const std::any& a) {
            // A local of the decayed type gives a reference parameter something to bind to; the
            // type must be default-constructible.
            std::decay_t<A> arg{};
            if (!detail::readArgument(a, arg)) {
                Log::error(detail::argumentMismatch("operation", n, kind));
                return false;
            }
            (static_cast<C&>(c).*method)(arg);
            return true;
        };
        info.ops.push_back(std::move(o));
    };
}

template <class C, class B>
auto routine(std::string name, Routine (B::*method)()) {
    return [name = std::move(name), method](TypeInfo& info) {
        RoutineInfo r;
        r.name = name;
        r.make = [method](Component& c, const std::any&) { return (static_cast<C&>(c).*method)(); };
        info.routines.push_back(std::move(r));
    };
}

template <class C, class B, class A>
auto routine(std::string name, Routine (B::*method)(A)) {
    return [name = std::move(name), method](TypeInfo& info) {
        RoutineInfo r;
        r.name = name;
        r.param = detail::makeParam<A>();
        r.make = [method, n = name, kind = r.param.kind](Component& c, const std::any& a) {
            // This local ends when make returns, so a routine that still uses its argument later
            // has to take it by value.
            std::decay_t<A> arg{};
            if (!detail::readArgument(a, arg)) {
                Log::error(detail::argumentMismatch("routine", n, kind));
                return Routine();
            }
            return (static_cast<C&>(c).*method)(arg);
        };
        info.routines.push_back(std::move(r));
    };
}

// The declarations run from left to right, which fixes the order of the fields, operations,
// routines and lookups. C needs a default constructor and must derive from Component.
template <class C, class... Decls>
bool registerType(std::string name, Decls&&... decls) {
    TypeInfo info;
    info.name = std::move(name);
    info.type = typeid(C);
    info.create = [] { return std::unique_ptr<Component>(new C()); };
    (decls(info), ...);
    // Has to run before add, since info is moved away there and Registry hands out only const
    // pointers afterwards.
    detail::linkLookups(info);
    Registry::add(std::move(info));
    // Only gives the macro's constant a value to be initialized with; it is true even when add
    // ignored a duplicate name.
    return true;
}

}  // namespace zy

#include "platform/core/LookupDecl.h"

// Two steps are needed because ## pastes its operands unexpanded; the outer macro expands them
// first. The class must be given as one plain identifier, as DuoLoadLevel becomes part of the name
// ZyDecl_DuoLoadLevel.
#define ZY_CAT_(a, b) a##b
#define ZY_CAT(a, b) ZY_CAT_(a, b)

// Declares a component type once, next to its class, in its .cpp:
//   ZY_REGISTER(DuoLoadLevel, field("loadDelay", &DuoLoadLevel::loadDelay), op("LoadLevel", &DuoLoadLevel::LoadLevel))
// Inside, field/op/routine/lookup/child/eachChild are bound to the class, so member pointers of a
// base class work too.
#define ZY_REGISTER(Class, ...)                                                               \
    namespace {                                                                               \
    struct ZY_CAT(ZyDecl_, Class) {                                                           \
        using Self = Class;                                                                   \
        template <class M, class B>                                                           \
        static auto field(std::string n, M B::*m) { return ::zy::field<Self>(std::move(n), m); } \
        template <class P>                                                                    \
        static auto op(std::string n, P p) { return ::zy::op<Self>(std::move(n), p); }        \
        template <class P>                                                                    \
        static auto routine(std::string n, P p) { return ::zy::routine<Self>(std::move(n), p); } \
        template <class M, class B>                                                           \
        static auto lookup(std::string p, M B::*m) { return ::zy::lookup<Self>(std::move(p), m); } \
        template <class BM, class BB, class M, class B>                                       \
        static auto child(BM BB::*b, std::string p, M B::*m) { return ::zy::child<Self>(b, std::move(p), m); } \
        template <class BM, class BB, class M, class B>                                       \
        static auto eachChild(BM BB::*l, std::string p, M B::*m) { return ::zy::eachChild<Self>(l, std::move(p), m); } \
        template <class BM, class BB, class F, class R, class M, class B>                     \
        static auto eachChild(BM BB::*l, F R::*f, std::string p, M B::*m) {                  \
            return ::zy::eachChild<Self>(l, f, std::move(p), m);                              \
        }                                                                                     \
        template <class M, class B>                                                           \
        static auto tagged(std::string t, M B::*m) { return ::zy::tagged<Self>(std::move(t), m); } \
        template <class TB, class M, class B>                                                 \
        static auto taggedBy(std::string TB::*t, M B::*m) { return ::zy::taggedBy<Self>(t, m); } \
        static bool declare() { return ::zy::registerType<Self>(#Class __VA_OPT__(,) __VA_ARGS__); } \
    };                                                                                        \
    [[maybe_unused]] const bool ZY_CAT(zyRegistered_, Class) = ZY_CAT(ZyDecl_, Class)::declare(); \
    }
