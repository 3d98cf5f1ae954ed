#pragma once
// A library opened by its soname when first needed instead of linked, and never closed (what it
// sets up lives as long as the process); its functions bound by name.
#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace zy {

class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname) : soname_(soname), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) error_ = dlerror();
    }
    bool opened() const { return handle_ != nullptr; }
    // Sets fn to the library's function of that name; null, and named in error(), when it has none.
    template <class Fn>
    void bind(Fn& fn, const char* name) {
        fn = handle_ ? reinterpret_cast<std::remove_reference_t<Fn>>(dlsym(handle_, name)) : nullptr;
        if (fn || !handle_) return;
        error_ += (missing_ ? ", " : soname_ + " has no ") + std::string(name);
        missing_ = true;
    }
    // Empty when it opened and had every function asked for: why it cannot be opened (the loader's
    // words), or "<soname> has no f, g".
    const std::string& error() const { return error_; }

private:
    std::string soname_;
    void* handle_;
    std::string error_;
    bool missing_ = false;
};

}  // namespace zy
