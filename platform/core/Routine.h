#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#if __has_include(<source_location>)
#include <source_location>
#endif
#include <utility>
#include <version>

#include "platform/core/Coroutine.h"
#include "platform/time/Pending.h"

namespace zy {

class Component;
class Scheduler;

// What a suspended routine waits for; written by the awaitable, read by the scheduler.
struct WaitState {
    enum class Kind : uint8_t { None, Seconds, NextFrame, EndOfFrame, FixedStep, Pending, Child };
    Kind kind = Kind::None;
    float remaining = 0;  // Seconds: scaled seconds still to wait
    const Pending* pending = nullptr;
    uint64_t child = 0;  // Child: id of the routine awaited
};

// A timed routine: a coroutine owned by the component that starts it. Create it by calling a member
// function returning Routine, then hand it to Component::startRoutine, which runs it synchronously up
// to its first wait. A Routine that is never started is destroyed unrun.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        WaitState wait;
        Scheduler* scheduler = nullptr;
        Component* owner = nullptr;
        uint64_t id = 0;
        const char* function;  // the coroutine's own signature, for the log
        std::exception_ptr error;  // what ended it
        // A failure of the routine it awaits, thrown into its frame when it resumes.
        std::exception_ptr childError, passedOn;
        const char* childFunction = nullptr;

        // The default argument is evaluated inside the coroutine, so it names the routine's function.
#ifdef __cpp_lib_source_location
        explicit promise_type(std::source_location where = std::source_location::current())
            : function(where.function_name()) {}
#else
        // Compilers without source_location (Clang 14 with libstdc++) give the bare function name.
        explicit promise_type(const char* where = __builtin_FUNCTION()) : function(where) {}
#endif

        // Frames come from a per-thread pool: starting a routine in play (a swap, a level-up) then
        // allocates nothing once a frame of its size has been used before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();  // logs and ends the routine and, through it, any awaiting one
        // co_await of another Routine: it becomes a child that runs on the same owner.
        auto await_transform(Routine&& child);
        template <class A>
        A&& await_transform(A&& awaitable) {
            return static_cast<A&&>(awaitable);
        }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = state; }
    void await_resume() const noexcept {}
};

struct ChildAwaiter {
    Routine child;
    uint64_t childId = 0;
    Routine::Handle parent = {};
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h);  // false when the child finished at once
    void await_resume();  // rethrows the child's exception
};
}  // namespace detail

inline auto Routine::promise_type::await_transform(Routine&& child) {
    return detail::ChildAwaiter{std::move(child)};
}

// Seconds of scaled time; 0 (or less) means the next frame, whatever the time scale.
inline detail::WaitAwaiter waitSeconds(float seconds) {
    WaitState w;
    if (seconds > 0) {
        w.kind = WaitState::Kind::Seconds;
        w.remaining = seconds;
    } else {
        w.kind = WaitState::Kind::NextFrame;
    }
    return {w};
}
inline detail::WaitAwaiter nextFrame() { return waitSeconds(0); }
// After this frame is drawn; goes on while the time scale is 0.
inline detail::WaitAwaiter endOfFrame() { return {WaitState{WaitState::Kind::EndOfFrame}}; }
// The next fixed step; none come while the time scale is 0.
inline detail::WaitAwaiter nextFixedStep() { return {WaitState{WaitState::Kind::FixedStep}}; }
// Until pending.done(); the object must outlive the wait (keep it in the routine's frame).
inline detail::WaitAwaiter waitFor(const Pending& pending) {
    WaitState w;
    w.kind = WaitState::Kind::Pending;
    w.pending = &pending;
    return {w};
}

}  // namespace zy
