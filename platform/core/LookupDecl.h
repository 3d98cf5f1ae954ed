#pragma once
// Declaration helpers for the scene objects a component finds; included by Registry.h and used
// inside ZY_REGISTER:
//
//   lookup("ScoreText", &C::scoreText)                           an active object by name or path
//   lookup("TimerIcon/Bar", &C::timerBar).onlyIf(&C::timerIcon)  only when "TimerIcon" was found
//   child(&C::questionObject, "Text", &C::questionText)          a child of a field's object
//   eachChild(&C::answerObjects, "Text", &C::answerTexts)        that child of every list element
//   eachChild(&C::rows, &Row::button, "Text", &C::rowTexts)      ... of a record field of each element
//   ... .required("no question is played")   .carrying<GridLayout>()   .manual()
//
// The member decides what is stored: Ref<SceneObject> the object, Ref<T> its component T (the
// object must carry one), Part<T> the path itself (for copies of a template), and for eachChild a
// std::vector of Ref<...>, one per element. Declarations are optional unless marked required.
#include <type_traits>

namespace zy {

namespace detail {

template <class M>
struct LookupTarget {
    static_assert(sizeof(M) == 0, "a lookup binds a Ref<SceneObject>, a Ref<Component type>, a Part<T> or a list of Refs");
};

template <>
struct LookupTarget<Ref<SceneObject>> {
    using Carried = void;
    static constexpr bool part = false, list = false;
    template <class O>
    static void bind(Ref<SceneObject>& m, O* o) {
        m.reset(o);
    }
    static SceneObject* held(const Ref<SceneObject>& m) { return m.get(); }
};

template <class T>
    requires std::is_base_of_v<Component, T>
struct LookupTarget<Ref<T>> {
    using Carried = T;
    static constexpr bool part = false, list = false;
    template <class O>
    static void bind(Ref<T>& m, O* o) {
        m.reset(o ? o->template get<T>() : nullptr);
    }
    template <class R = Ref<T>>
    static SceneObject* held(const R& m) {
        return m ? &m->object() : nullptr;
    }
};

template <class T>
struct LookupTarget<Part<T>> {
    using Carried = std::conditional_t<std::is_base_of_v<Component, T>, T, void>;
    static constexpr bool part = true, list = false;
};

template <class E>
struct LookupTarget<std::vector<E>> {
    using Carried = typename LookupTarget<E>::Carried;
    static constexpr bool part = false, list = true;
};

// The objects a base member holds: one for a reference, one per element for a list.
template <class M>
struct LookupBase {
    static_assert(sizeof(M) == 0, "a child lookup starts from a Ref<SceneObject>, a Ref<Component type> or a list of them");
};
template <>
struct LookupBase<Ref<SceneObject>> {
    static constexpr bool list = false;
    static void objects(const Ref<SceneObject>& m, std::vector<SceneObject*>& out) { out.push_back(m.get()); }
};
template <class T>
    requires std::is_base_of_v<Component, T>
struct LookupBase<Ref<T>> {
    static constexpr bool list = false;
    template <class R = Ref<T>>
    static void objects(const R& m, std::vector<SceneObject*>& out) {
        out.push_back(m ? &m->object() : nullptr);
    }
};
template <class E>
struct LookupBase<std::vector<E>> {
    static constexpr bool list = true;
    static void objects(const std::vector<E>& v, std::vector<SceneObject*>& out) {
        for (const E& e : v) LookupBase<E>::objects(e, out);
    }
};

template <class C, class M, class B>
void setTarget(LookupInfo& info, M B::*member) {
    using Target = LookupTarget<M>;
    using Carried = typename Target::Carried;
    info.member = MemberKey::of(member);
    if constexpr (!std::is_void_v<Carried>) {
        info.carries = typeid(Carried);
        info.fits = [](const SceneObject& o) { return componentOf<Carried>(&o) != nullptr; };
    }
    if constexpr (Target::part) {
        info.part = true;
        info.bind = [member](Component& c, const std::vector<SceneObject*>&, int index) {
            (static_cast<C&>(c).*member).declare(static_cast<C&>(c).typeInfo()->lookups[index].path, index);
        };
    } else if constexpr (Target::list) {
        using E = typename M::value_type;
        info.bind = [member](Component& c, const std::vector<SceneObject*>& found, int) {
            M& list = static_cast<C&>(c).*member;
            list.assign(found.size(), E{});
            for (size_t i = 0; i < found.size(); ++i) LookupTarget<E>::bind(list[i], found[i]);
        };
    } else {
        info.bind = [member](Component& c, const std::vector<SceneObject*>& found, int) {
            LookupTarget<M>::bind(static_cast<C&>(c).*member, found.empty() ? nullptr : found.front());
        };
        info.held = [member](const Component& c) { return LookupTarget<M>::held(static_cast<const C&>(c).*member); };
    }
}

}  // namespace detail

template <class C>
class LookupDecl {
public:
    explicit LookupDecl(LookupInfo info) : info_(std::move(info)) {}

    // A missing object is an error for the scene check and logged once at run time; `consequence`
    // ends that log line ("no question is played").
    LookupDecl required(std::string consequence = {}) const {
        LookupDecl d = *this;
        d.info_.required = true;
        d.info_.consequence = std::move(consequence);
        return d;
    }
    // Looked up only when the declaration bound to `member` found its object.
    template <class M, class B>
    LookupDecl onlyIf(M B::*member) const {
        LookupDecl d = *this;
        d.info_.onlyIf = MemberKey::of(member);
        return d;
    }
    // The object must carry an X (for a member that keeps the object itself).
    template <class X>
    LookupDecl carrying() const {
        LookupDecl d = *this;
        d.info_.carries = typeid(X);
        d.info_.fits = [](const SceneObject& o) { return detail::componentOf<X>(&o) != nullptr; };
        return d;
    }
    // Not filled before start-up: the component calls lookUp(&C::member) when it needs it.
    LookupDecl manual() const {
        LookupDecl d = *this;
        d.info_.manual = true;
        return d;
    }

    void operator()(TypeInfo& type) const { type.lookups.push_back(info_); }

private:
    LookupInfo info_;
};

template <class C, class M, class B>
LookupDecl<C> lookup(std::string path, M B::*member) {
    static_assert(!detail::LookupTarget<M>::list && !detail::LookupTarget<M>::part,
                  "lookup binds one object: Ref<SceneObject> or Ref<Component type>");
    LookupInfo info;
    info.from = LookupInfo::From::Scene;
    info.path = std::move(path);
    detail::setTarget<C>(info, member);
    return LookupDecl<C>(std::move(info));
}

template <class C, class BM, class BB, class M, class B>
LookupDecl<C> child(BM BB::*base, std::string path, M B::*member) {
    static_assert(!detail::LookupBase<BM>::list, "child starts from one object; use eachChild for a list");
    static_assert(!detail::LookupTarget<M>::list, "child binds one object");
    LookupInfo info;
    info.from = LookupInfo::From::Child;
    info.path = std::move(path);
    info.base = MemberKey::of(base);
    info.bases = [base](const Component& c, std::vector<SceneObject*>& out) {
        detail::LookupBase<BM>::objects(static_cast<const C&>(c).*base, out);
    };
    detail::setTarget<C>(info, member);
    return LookupDecl<C>(std::move(info));
}

template <class C, class BM, class BB, class M, class B>
LookupDecl<C> eachChild(BM BB::*list, std::string path, M B::*member) {
    static_assert(detail::LookupBase<BM>::list, "eachChild starts from a list of objects");
    static_assert(detail::LookupTarget<M>::list || detail::LookupTarget<M>::part,
                  "eachChild binds a list of Refs (one per element) or a Part<T>");
    LookupInfo info;
    info.from = LookupInfo::From::EachChild;
    info.path = std::move(path);
    info.base = MemberKey::of(list);
    info.bases = [list](const Component& c, std::vector<SceneObject*>& out) {
        detail::LookupBase<BM>::objects(static_cast<const C&>(c).*list, out);
    };
    detail::setTarget<C>(info, member);
    return LookupDecl<C>(std::move(info));
}

// A record list: the child of the object in `field` of every element.
template <class C, class BM, class BB, class F, class R, class M, class B>
LookupDecl<C> eachChild(BM BB::*list, F R::*field, std::string path, M B::*member) {
    static_assert(std::is_same_v<typename BM::value_type, R>, "the field belongs to the list's records");
    static_assert(!detail::LookupBase<F>::list, "the record field holds one object");
    static_assert(detail::LookupTarget<M>::list || detail::LookupTarget<M>::part,
                  "eachChild binds a list of Refs (one per element) or a Part<T>");
    LookupInfo info;
    info.from = LookupInfo::From::EachChild;
    info.path = std::move(path);
    info.base = MemberKey::of(list);
    info.bases = [list, field](const Component& c, std::vector<SceneObject*>& out) {
        for (const R& r : static_cast<const C&>(c).*list) detail::LookupBase<F>::objects(r.*field, out);
    };
    detail::setTarget<C>(info, member);
    return LookupDecl<C>(std::move(info));
}

}  // namespace zy
