#pragma once
#include <memory>

namespace zy {

// Lifetime token owned by every scene object and component. A Ref notices its target's death, so a
// field that still points at a destroyed object reads as empty instead of dangling.
class Tracked {
public:
    Tracked() : token_(std::make_shared<char>(0)) {}
    Tracked(const Tracked&) : Tracked() {}
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked() = default;
    const std::shared_ptr<char>& lifeToken() const { return token_; }
    // Ends every Ref to this at once (called when destruction is decided, before the memory goes).
    void expireRefs() { token_.reset(); }

private:
    std::shared_ptr<char> token_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& o) : ptr_(o.ptrUnchecked()), life_(o.lifeUnchecked()) {}

    void reset(T* p = nullptr) {
        if (p && p->lifeToken()) {
            ptr_ = p;
            life_ = p->lifeToken();
        } else {
            ptr_ = nullptr;
            life_.reset();
        }
    }
    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    T* ptrUnchecked() const { return ptr_; }
    const std::weak_ptr<char>& lifeUnchecked() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> life_;
};

}  // namespace zy
