#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Routine.h"

namespace zy {

class Clock;
class Component;
struct OpInfo;

// Runs timed routines and delayed operations at the frame boundaries. Routines of a component whose
// object is inactive are frozen (their waits do not count down) until it is active again; a
// component that goes away takes its routines and delayed operations with it. Steady state does not
// allocate: coroutine frames are allocated when a routine starts, entries are reused.
class Scheduler {
public:
    // Room for the routines of a busy scene from the start: a routine started in play grows nothing.
    explicit Scheduler(Clock& clock) : clock_(&clock) { entries_.reserve(64); }
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // A routine that throws is logged and stopped; the exception goes on into the frame of a routine
    // awaiting it, which ends too unless it catches it.
    uint64_t start(Component& owner, Routine routine);
    void stop(uint64_t id);
    void stopAll(Component& owner);
    bool running(uint64_t id) const;
    size_t routineCount() const;  // live routines
    size_t routineCount(const Component& owner) const;

    void runLater(Component& owner, const OpInfo& op, float seconds);
    void cancelRunLater(Component& owner, std::string_view name);  // empty name: all
    size_t delayedCount() const;

    // Frame phases.
    void resumeFrame();  // seconds, next frame, pending objects, then delayed operations
    void resumeFixedStep();
    void resumeEndOfFrame();
    void compact();
    void clear();

    void reserve(size_t routines) { entries_.reserve(routines); }

    // Scaled seconds until a waiting routine or delayed operation is due: 0 when one waits for
    // the next frame, a fixed step or something pending (polled each frame); infinity when none
    // waits. Lets a front end sleep while nothing is due.
    float secondsUntilDue() const;

private:
    struct Entry {
        Routine::Handle handle;
        Component* owner = nullptr;
        uint64_t id = 0;
        uint64_t parent = 0;  // routine waiting for this one
        uint64_t armedFrame = 0;
        uint64_t armedPhase = 0;
        bool dead = false;
        bool running = false;
        bool stopRequested = false;
    };
    struct Delayed {
        Component* owner = nullptr;
        const OpInfo* op = nullptr;
        float remaining = 0;
        uint64_t armedFrame = 0;
        bool dead = false;
    };

    uint64_t start(Component& owner, Routine routine, uint64_t parent);
    Entry* findEntry(uint64_t id);
    const Entry* findEntry(uint64_t id) const;
    void resume(size_t index);
    void finish(size_t index);
    void kill(Entry& e);
    bool frozen(const Entry& e) const;
    template <class Pred>
    void resumeWhere(Pred pred);

    friend struct detail::ChildAwaiter;
    Clock* clock_;
    std::vector<Entry> entries_;
    std::vector<Delayed> delayed_;
    uint64_t nextId_ = 1;
    uint64_t phase_ = 1;
    uint64_t currentId_ = 0;
    bool needsCompact_ = false;
};

}  // namespace zy
