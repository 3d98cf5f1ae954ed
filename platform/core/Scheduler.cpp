#include "platform/core/Scheduler.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/time/Clock.h"

namespace zy {
namespace {
// A countdown that lands within float rounding of zero is due: 60 frames of 1/60 s make one second.
constexpr float kDueEpsilon = 1e-5f;
}  // namespace

void Routine::promise_type::unhandled_exception() {
    Log::error("a timed routine ended with an exception; it is stopped");
}

bool detail::ChildAwaiter::await_suspend(Routine::Handle h) {
    Scheduler* s = h.promise().scheduler;
    Scheduler::Entry* parent = s ? s->findEntry(h.promise().id) : nullptr;
    if (!parent) return false;  // not scheduled: the child cannot run, go on
    Component* owner = parent->owner;
    uint64_t parentId = parent->id;
    childId = s->start(*owner, std::move(child));
    if (childId == 0) return false;  // finished synchronously
    if (Scheduler::Entry* c = s->findEntry(childId)) c->parent = parentId;
    h.promise().wait = WaitState{WaitState::Kind::Child, 0, nullptr, childId};
    return true;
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

uint64_t Scheduler::start(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    uint64_t id = nextId_++;
    h.promise().scheduler = this;
    h.promise().id = id;
    Entry e;
    e.handle = h;
    e.owner = &owner;
    e.id = id;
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
    h.promise().wait = WaitState{};
    uint64_t outer = currentId_;
    currentId_ = id;
    h.resume();
    currentId_ = outer;
    // The vector may have grown while the routine ran; the index still holds this entry.
    Entry& e = entries_[index];
    e.running = false;
    if (h.done() || e.stopRequested) {
        finish(index);
        return;
    }
    e.armedFrame = clock_->frameCount();
    e.armedPhase = phase_;
}

void Scheduler::finish(size_t index) {
    Entry& e = entries_[index];
    uint64_t id = e.id, parent = e.parent;
    bool completed = e.handle && e.handle.done() && !e.stopRequested;
    kill(e);
    if (!completed || parent == 0) return;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& p = entries_[i];
        if (p.id != parent || p.dead || p.running) continue;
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
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.running || e.armedFrame >= frame || frozen(e)) continue;
        WaitState& w = e.handle.promise().wait;
        bool due = false;
        switch (w.kind) {
            case WaitState::Kind::Seconds:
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
        d.dead = true;
        needsCompact_ = true;
        Component* owner = d.owner;
        const OpInfo* op = d.op;  // the call may grow delayed_
        if (!owner->destroying()) op->call(*owner, {});
    }
}

void Scheduler::resumeFixedStep() {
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

void Scheduler::runLater(Component& owner, const OpInfo& op, float seconds) {
    Delayed d;
    d.owner = &owner;
    d.op = &op;
    d.remaining = seconds;
    d.armedFrame = clock_->frameCount();
    delayed_.push_back(d);
}

void Scheduler::cancelRunLater(Component& owner, std::string_view name) {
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
