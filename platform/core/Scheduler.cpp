/*
 * Resumes coroutines and delayed calls at the frame boundaries, judging from the wait each routine
 * leaves in its promise whether it is due. Starting a routine adds an entry and runs it at once;
 * resume then either arms it for a later pass or hands it to finish, which destroys the frame and
 * passes the outcome to an awaiting parent. Coroutine frames come from a per-thread pool. Ended
 * entries are only marked dead, so indexes hold while running routines add more; compact removes
 * them and belongs between passes, not inside one.
 */
#include "platform/core/Scheduler.h"

#include <algorithm>
#include <new>
#include <limits>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/time/Clock.h"

namespace zy {
namespace {
// A countdown that lands within float rounding of zero is due: 60 frames of 1/60 s make one second.
constexpr float kDueEpsilon = 1e-5f;
}  // namespace

namespace {

// "zy::Routine zy::Quiz::Reveal(int)" -> "Quiz::Reveal".
std::string routineName(const char* function) {
    std::string_view f = function ? function : "";
    // Cutting the parameters first makes the last remaining space the one before the qualified
    // name. A bare name without '(' stays whole, since substr takes npos as a length.
    f = f.substr(0, f.find('('));
    if (size_t space = f.rfind(' '); space != std::string_view::npos) f.remove_prefix(space + 1);
    std::string name(f.empty() ? "?" : f);
    for (std::string_view noise : {"zy::", "{anonymous}::", "(anonymous namespace)::"})
        for (size_t at; (at = name.find(noise)) != std::string::npos;) name.erase(at, noise.size());
    return name;
}

// An exception_ptr can only be inspected by rethrowing it; e must not be null.
std::string describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

}  // namespace

namespace {

// Coroutine frames by size class, each class a list threaded through the free frames themselves.
// Under AddressSanitizer frames go straight to the heap, so that a use after the end stays visible.
#if defined(__SANITIZE_ADDRESS__)
#define ZY_ROUTINE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZY_ROUTINE_POOL 0
#endif
#endif
#ifndef ZY_ROUTINE_POOL
#define ZY_ROUTINE_POOL 1
#endif

class FramePool {
public:
    static constexpr std::size_t kGrain = 64, kClasses = 32, kKept = 64;  // up to 2 KiB a frame
    void* take(std::size_t size) {
        // Rounds up to a class: 200 bytes give (200 + 63) / 64 = 4, a 256-byte block kept in
        // free_[3].
        std::size_t c = (size + kGrain - 1) / kGrain;
        if (!ZY_ROUTINE_POOL || c == 0 || c > kClasses) return ::operator new(size);
        if (Free* f = free_[c - 1]) {
            free_[c - 1] = f->next;
            --kept_[c - 1];
            return f;
        }
        // Allocates the full class size, not the requested one, so that the block can later serve
        // any frame of its class.
        return ::operator new(c * kGrain);
    }
    void give(void* frame, std::size_t size) noexcept {
        std::size_t c = (size + kGrain - 1) / kGrain;
        // The class is worked out from the size exactly as in take, so a frame that bypassed the
        // pool there also bypasses it here. A class already holding kKept free frames returns
        // further ones to the heap.
        if (!ZY_ROUTINE_POOL || c == 0 || c > kClasses || kept_[c - 1] >= kKept) return ::operator delete(frame);
        free_[c - 1] = new (frame) Free{free_[c - 1]};
        ++kept_[c - 1];
    }

private:
    // The link lies in the free frame's own memory, so keeping a frame needs no allocation; even
    // the smallest class, 64 bytes, has room for it.
    struct Free {
        Free* next;
    };
    Free* free_[kClasses] = {};
    std::size_t kept_[kClasses] = {};
};

// Never destroyed: a routine may end during the destruction of statics, after a thread's locals.
FramePool& framePool() {
    thread_local FramePool* pool = new FramePool;
    return *pool;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) { return framePool().take(size); }
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept { framePool().give(frame, size); }

// Returns normally after storing the exception, so the coroutine goes on to its final suspend
// point, where finish finds it done and reads error from the promise.
void Routine::promise_type::unhandled_exception() {
    error = std::current_exception();
    std::string who = "routine '" + routineName(function) + "'";
    if (owner) who = owner->typeName() + " on '" + owner->object().path() + "': " + who;
    // The same exception object that await_resume threw in means the child has already logged the
    // details. If the routine catches it and throws another, the pointers differ and the new one
    // is described in full.
    if (error == passedOn)
        Log::error(who + " is stopped: the routine it awaited, '" + routineName(childFunction) + "', failed");
    else
        Log::error(who + " ended with an exception (" + describe(error) + "); it is stopped");
}

bool detail::ChildAwaiter::await_suspend(Routine::Handle h) {
    parent = h;
    Scheduler* s = h.promise().scheduler;
    Scheduler::Entry* p = s ? s->findEntry(h.promise().id) : nullptr;
    if (!p) return false;  // not scheduled: the child cannot run, go on
    // The child runs inside this call and may grow entries_, so p must not be used afterwards.
    childId = s->start(*p->owner, std::move(child), p->id);
    // Returning false resumes the parent at once, and await_resume then throws any error the child
    // left in its promise.
    if (childId == 0) return false;  // finished synchronously
    h.promise().wait = WaitState{WaitState::Kind::Child, 0, nullptr, childId};
    return true;
}

void detail::ChildAwaiter::await_resume() {
    if (!parent || !parent.promise().childError) return;
    auto& p = parent.promise();
    // Emptying childError keeps a later await in the same routine from throwing this failure
    // again; passedOn keeps it for the comparison in unhandled_exception.
    p.passedOn = std::exchange(p.childError, nullptr);
    std::rethrow_exception(p.passedOn);
}

Scheduler::~Scheduler() { clear(); }

Scheduler::Entry* Scheduler::findEntry(uint64_t id) {
    for (auto& e : entries_)
        if (e.id == id && !e.dead) return &e;
    return nullptr;
}

const Scheduler::Entry* Scheduler::findEntry(uint64_t id) const {
    for (auto& e : entries_)
        if (e.id == id && !e.dead) return &e;
    return nullptr;
}

uint64_t Scheduler::start(Component& owner, Routine routine) { return start(owner, std::move(routine), 0); }

// Takes over the coroutine frame from the Routine. The result is 0 for an empty Routine or one
// that ended before its first wait, so a nonzero id means the routine is still live.
uint64_t Scheduler::start(Component& owner, Routine routine, uint64_t parent) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    uint64_t id = nextId_++;
    h.promise().scheduler = this;
    h.promise().owner = &owner;
    h.promise().id = id;
    Entry e;
    e.handle = h;
    e.owner = &owner;
    e.id = id;
    e.parent = parent;  // before it runs: a child that fails at once must still reach its parent
    entries_.push_back(e);
    size_t index = entries_.size() - 1;
    resume(index);
    return entries_[index].dead ? 0 : id;
}

bool Scheduler::running(uint64_t id) const { return id != 0 && findEntry(id) != nullptr; }

size_t Scheduler::routineCount() const {
    size_t n = 0;
    for (auto& e : entries_) n += !e.dead;
    return n;
}

size_t Scheduler::routineCount(const Component& owner) const {
    size_t n = 0;
    for (auto& e : entries_) n += !e.dead && e.owner == &owner;
    return n;
}

// Leaves the entry in place with an empty handle, so loops over entries_ must test dead before
// touching the handle or the owner.
void Scheduler::kill(Entry& e) {
    if (e.dead) return;
    if (e.running) {
        e.stopRequested = true;  // destroyed once it suspends; a frame cannot be destroyed mid-run
        return;
    }
    if (e.handle) e.handle.destroy();
    e.handle = {};
    e.dead = true;
    needsCompact_ = true;
}

void Scheduler::stop(uint64_t id) {
    if (Entry* e = findEntry(id)) kill(*e);
}

void Scheduler::stopAll(Component& owner) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].owner == &owner) kill(entries_[i]);
}

void Scheduler::resume(size_t index) {
    Routine::Handle h = entries_[index].handle;
    uint64_t id = entries_[index].id;
    entries_[index].running = true;
    // Clears the previous wait, so that a stale one cannot make the routine due again.
    h.promise().wait = WaitState{};
    uint64_t outer = currentId_;
    currentId_ = id;
    h.resume();
    currentId_ = outer;
    // The vector may have grown while the routine ran; the index still holds this entry.
    Entry& e = entries_[index];
    e.running = false;
    // The frame still exists here even if the routine has ended, because final_suspend suspends
    // and kill defers while running is set. Running is cleared first so that kill, called from
    // finish, really destroys it.
    if (h.done() || e.stopRequested) {
        finish(index);
        return;
    }
    // Marks when this wait began. A routine resumed by a fixed step in frame 10 that then awaits
    // the next frame is skipped by resumeFrame in frame 10 and becomes due in frame 11.
    e.armedFrame = clock_->frameCount();
    e.armedPhase = phase_;
}

void Scheduler::finish(size_t index) {
    Entry& e = entries_[index];
    uint64_t id = e.id, parent = e.parent;
    bool completed = e.handle && e.handle.done() && !e.stopRequested;
    // Everything needed later is copied out before kill destroys the promise that holds it.
    std::exception_ptr error = completed ? e.handle.promise().error : nullptr;
    const char* function = e.handle ? e.handle.promise().function : nullptr;
    kill(e);
    if (!completed || parent == 0) return;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& p = entries_[i];
        if (p.id != parent || p.dead) continue;
        if (error) {
            p.handle.promise().childError = error;
            p.handle.promise().childFunction = function;
        }
        // A running parent is still starting this child; it reads the outcome as the start returns.
        if (p.running) return;
        // Resumes the parent only if it waits for this very child; should the parent end too, its
        // own finish carries the outcome further up.
        const WaitState& w = p.handle.promise().wait;
        if (w.kind == WaitState::Kind::Child && w.child == id) resume(i);
        return;
    }
}

bool Scheduler::frozen(const Entry& e) const { return !e.owner->object().activeInHierarchy(); }

void Scheduler::resumeFrame() {
    ++phase_;
    const uint64_t frame = clock_->frameCount();
    const float dt = clock_->deltaTime();
    // Fixed before the loop, so routines started during the pass are not visited. After resume, e
    // may dangle because entries_ can grow.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.running || e.armedFrame >= frame || frozen(e)) continue;
        WaitState& w = e.handle.promise().wait;
        bool due = false;
        switch (w.kind) {
            case WaitState::Kind::Seconds:
                // Time past the deadline is not carried over: 0.05 s at 0.02 s a frame leaves
                // 0.03, 0.01, then -0.01, and resumes on the third frame.
                w.remaining -= dt;
                due = w.remaining <= kDueEpsilon;
                break;
            case WaitState::Kind::NextFrame: due = true; break;
            case WaitState::Kind::Pending: due = !w.pending || w.pending->done(); break;
            default: break;
        }
        if (due) resume(i);
    }
    const size_t m = delayed_.size();
    for (size_t i = 0; i < m; ++i) {
        Delayed& d = delayed_[i];
        if (d.dead || d.armedFrame >= frame) continue;
        d.remaining -= dt;
        if (d.remaining > kDueEpsilon) continue;
        // Marked dead before the call, so the operation can schedule itself again without this
        // entry running twice.
        d.dead = true;
        needsCompact_ = true;
        Component* owner = d.owner;
        const OpInfo* op = d.op;  // the call may grow delayed_
        if (!owner->destroying()) op->call(*owner, {});
    }
}

void Scheduler::resumeFixedStep() {
    // The new phase number exceeds that of every wait armed earlier. A routine resumed during this
    // pass gets the same number and is skipped if the loop reaches it later, so it waits for the
    // next step.
    uint64_t phase = ++phase_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.running || e.armedPhase >= phase || frozen(e)) continue;
        if (e.handle.promise().wait.kind == WaitState::Kind::FixedStep) resume(i);
    }
}

void Scheduler::resumeEndOfFrame() {
    uint64_t phase = ++phase_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.running || e.armedPhase >= phase || frozen(e)) continue;
        if (e.handle.promise().wait.kind == WaitState::Kind::EndOfFrame) resume(i);
    }
}

float Scheduler::secondsUntilDue() const {
    float soonest = std::numeric_limits<float>::infinity();
    for (const Entry& e : entries_) {
        if (e.dead || e.running || frozen(e)) continue;
        const WaitState& w = e.handle.promise().wait;
        switch (w.kind) {
            case WaitState::Kind::Seconds: soonest = std::min(soonest, std::max(0.0f, w.remaining)); break;
            case WaitState::Kind::NextFrame:
            case WaitState::Kind::FixedStep:
            case WaitState::Kind::Pending: return 0;
            default: break;
        }
    }
    for (const Delayed& d : delayed_)
        if (!d.dead) soonest = std::min(soonest, std::max(0.0f, d.remaining));
    return soonest;
}

// Keeps a pointer to op, which must outlive the delay. Zero or negative seconds run it in the next
// frame, never in the current one.
void Scheduler::runLater(Component& owner, const OpInfo& op, float seconds) {
    Delayed d;
    d.owner = &owner;
    d.op = &op;
    d.remaining = seconds;
    d.armedFrame = clock_->frameCount();
    delayed_.push_back(d);
}

void Scheduler::cancelRunLater(Component& owner, std::string_view name) {
    // Only marks the matches, since an operation may cancel others while resumeFrame is walking
    // delayed_.
    for (auto& d : delayed_)
        if (!d.dead && d.owner == &owner && (name.empty() || d.op->name == name)) {
            d.dead = true;
            needsCompact_ = true;
        }
}

size_t Scheduler::delayedCount() const {
    size_t n = 0;
    for (auto& d : delayed_) n += !d.dead;
    return n;
}

void Scheduler::compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    std::erase_if(delayed_, [](const Delayed& d) { return d.dead; });
}

void Scheduler::clear() {
    // Destroys frames directly, without kill's deferral for a running routine, so it must not be
    // called from inside one.
    for (auto& e : entries_)
        if (!e.dead && e.handle) {
            e.handle.destroy();
            e.handle = {};
            e.dead = true;
        }
    entries_.clear();
    delayed_.clear();
}

}  // namespace zy
