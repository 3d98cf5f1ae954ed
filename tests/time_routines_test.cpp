/*
 * Checks how a component's routines, delayed operations and fixed steps follow the runtime's clock
 * and end with their owner. Worker's coroutines write to its log as they pass their waits, so a
 * test starts one, runs a counted number of frames and compares the log with what must have
 * happened by then. The fixture owns the Runtime and puts one Worker on object 'W'; the pointers
 * worker and obj are good only while that scene is loaded. Frames last 1/60 s unless a test passes
 * another length, so a wait of 0.5 s means 30 frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <version>

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

using namespace zy;

namespace {

struct Flag : Pending {
    bool value = false;
    bool done() const override { return value; }
};

struct Worker : Component {
    std::vector<std::string> log;
    int steps = 0;
    float lastFixedDelta = -1;

    Routine waitThenMark(float seconds) {
        log.push_back("begin");
        co_await waitSeconds(seconds);
        log.push_back("after " + std::to_string(seconds));
    }
    // Never ends by itself: it counts once inside startRoutine and once more on each resume, so
    // steps grows by one per frame.
    Routine frames() {
        for (;;) {
            ++steps;
            co_await nextFrame();
        }
    }
    Routine endOfFrame() {
        // The zy:: qualifier is needed: inside Worker the plain name finds this member, and the
        // routine would await itself without end.
        co_await zy::endOfFrame();
        log.push_back("end of frame");
    }
    Routine fixed() {
        co_await nextFixedStep();
        // Read straight after the resume, while the fixed step is still running; there the clock
        // reports the step's length, 0.02, and not the frame's 1/60.
        lastFixedDelta = runtime().clock().deltaTime();
        log.push_back("fixed");
    }
    // The coroutine frame keeps just the pointer, so the Flag must stay alive until the wait has
    // ended.
    Routine download(const Flag* flag) {
        co_await waitFor(*flag);
        log.push_back("downloaded");
    }
    Routine child() {
        log.push_back("child begin");
        co_await waitSeconds(0.1f);
        log.push_back("child end");
    }
    Routine parent() {
        // Awaiting a Routine starts it within the same call, so "child begin" is logged before
        // startRoutine returns to the test.
        co_await child();
        log.push_back("parent resumed");
    }
    Routine failing(bool atOnce) {
        // With atOnce the throw comes before any suspension, still inside startRoutine. The
        // co_await must stay even for that case: it is what makes this function a coroutine, and
        // without it the exception would go straight to the caller.
        if (!atOnce) co_await nextFrame();
        throw std::runtime_error("boom");
    }
    Routine awaiting(bool atOnce) {
        co_await failing(atOnce);
        log.push_back("parent resumed");
    }
    Routine outermost(bool atOnce) {
        co_await awaiting(atOnce);
        log.push_back("grandparent resumed");
    }
    Routine catching(bool atOnce) {
        try {
            co_await failing(atOnce);
            log.push_back("parent resumed");
        } catch (const std::exception& e) {
            log.push_back(std::string("caught ") + e.what());
        }
        // Placed after the handler because C++ forbids co_await inside a catch block. It also
        // shows that a routine which caught a failure can wait again.
        co_await child();
        log.push_back("parent went on");
    }
    Routine named(std::string word) {
        log.push_back("named " + word);
        // The body has no wait, so this statement is what makes it a coroutine; the whole routine
        // runs to its end during startRoutine.
        co_return;
    }
    void mark() { log.push_back("mark"); }
    void markWith(float v) { log.push_back("mark " + std::to_string(static_cast<int>(v))); }
};

// A local that reports its destruction, to see that a killed routine's frame is released.
struct Sentinel {
    // Each copy would count its own destruction, so a count of 1 means one released frame only
    // because holdSentinel builds a single Sentinel in place.
    std::shared_ptr<int> counter;
    ~Sentinel() {
        if (counter) ++*counter;
    }
};

struct Owner : Component {
    // Shared, so a test can take a copy before the Owner is destroyed and still read the count
    // afterwards.
    std::shared_ptr<int> released = std::make_shared<int>(0);
    int resumed = 0;
    Routine holdSentinel() {
        Sentinel s{released};
        co_await waitSeconds(1);
        ++resumed;
    }
};

}  // namespace

// The quoted names are what startRoutine, runLater and sendRequest look up at run time. Owner is
// registered with no operations, so a named request passes it by.
ZY_REGISTER(Worker, routine("named", &Worker::named), op("mark", &Worker::mark), op("markWith", &Worker::markWith))
ZY_REGISTER(Owner)

class TimeRoutines : public ::testing::Test {
protected:
    Runtime rt;
    Worker* worker = nullptr;
    SceneObject* obj = nullptr;
    void SetUp() override {
        rt.world().buildScene("S", [&](World& w) { worker = (obj = w.create("W"))->add<Worker>(); });
        // A frame of zero length gets the scene past its start-up without moving time, so the
        // frame counts in the tests begin from zero.
        rt.frame(0.0f);
    }
    void frames(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) rt.frame(dt);
    }
};

TEST_F(TimeRoutines, RunsSynchronouslyToFirstWaitThenResumesAfterScaledSeconds) {
    worker->startRoutine(worker->waitThenMark(1.0f));
    EXPECT_EQ(worker->log, (std::vector<std::string>{"begin"}));
    // 59 frames make about 0.983 s, just short of the wait. Sixty rounded float steps need not add
    // up to exactly 1, so the next frame also pins how the wait treats rounding.
    frames(59);
    EXPECT_EQ(worker->log.size(), 1u);
    frames(1);  // 60 frames of 1/60 s: exactly one second
    EXPECT_EQ(worker->log.back(), "after 1.000000");
}

TEST_F(TimeRoutines, TimeScaleZeroFreezesScaledWaitsAndFixedStepsButNotNextFrameOrEndOfFrame) {
    worker->startRoutine(worker->waitThenMark(0.5f));
    worker->startRoutine(worker->frames());
    worker->startRoutine(worker->fixed());
    rt.clock().setTimeScale(0);
    // Already 1 here, because frames() counted once when it was started; the 120 frozen frames
    // must bring it to 121.
    int before = worker->steps;
    frames(120);
    EXPECT_EQ(worker->steps, before + 120);
    EXPECT_EQ(worker->log, (std::vector<std::string>{"begin"}));
    worker->startRoutine(worker->endOfFrame());
    frames(1);
    EXPECT_EQ(worker->log.back(), "end of frame");
    rt.clock().setTimeScale(1);
    // 31 frames are about 0.517 s, one frame more than the wait needs. The log is searched and not
    // compared whole, as "fixed" comes in long before the timed wait ends.
    frames(31);
    EXPECT_NE(std::find(worker->log.begin(), worker->log.end(), "after 0.500000"), worker->log.end());
    EXPECT_NE(std::find(worker->log.begin(), worker->log.end(), "fixed"), worker->log.end());
    EXPECT_FLOAT_EQ(worker->lastFixedDelta, 0.02f);  // delta time inside a fixed step
}

TEST_F(TimeRoutines, ZeroSecondsMeansNextFrameAndEndOfFrameComesTheSameFrame) {
    worker->startRoutine(worker->waitThenMark(0));
    worker->startRoutine(worker->endOfFrame());
    // A wait of zero seconds still suspends: only "begin" is there until a frame has run.
    EXPECT_EQ(worker->log.size(), 1u);
    frames(1);
    EXPECT_EQ(worker->log, (std::vector<std::string>{"begin", "after 0.000000", "end of frame"}));
}

TEST_F(TimeRoutines, FixedStepsFollowScaledTime) {
    int fixedSeen = 0;
    struct Counter : Component {
        int* n;
        void fixedStep() override { ++*n; }
    };
    // Building this scene unloads the fixture's one, so worker and obj must not be used below.
    // Counter writes through a pointer to the local fixedSeen, so frames may run only while that
    // local lives.
    rt.world().buildScene("F", [&](World& w) { w.create("C")->add<Counter>()->n = &fixedSeen; });
    frames(1, 0);  // start-up
    frames(50, 0.02f);
    EXPECT_EQ(fixedSeen, 50);
    rt.clock().setTimeScale(0.5f);
    // At half speed each frame adds 0.01 s of scaled time, so 50 frames give 0.5 s and 25 more
    // steps of 0.02 s: 50 + 25 = 75.
    frames(50, 0.02f);
    EXPECT_EQ(fixedSeen, 75);
}

TEST_F(TimeRoutines, InactiveOwnerFreezesRoutineUntilActiveAgain) {
    worker->startRoutine(worker->waitThenMark(0.5f));
    frames(15);  // a quarter second passes
    obj->setActive(false);
    frames(120);
    EXPECT_EQ(worker->log.size(), 1u);
    obj->setActive(true);
    // The wait carries on from the quarter second it had: 15 + 14 = 29 frames are about 0.483 s,
    // still short, and two more reach 0.517 s.
    frames(14);
    EXPECT_EQ(worker->log.size(), 1u);
    frames(2);
    EXPECT_EQ(worker->log.back(), "after 0.500000");
}

TEST_F(TimeRoutines, DestroyingOwnerReleasesRoutineWithoutResuming) {
    Owner* owner = nullptr;
    SceneObject* o = rt.world().create("O");
    owner = o->add<Owner>();
    // Copied while the Owner exists; after the destroy below, owner must not be dereferenced,
    // which is why the last check asks for the total count.
    auto released = owner->released;
    owner->startRoutine(owner->holdSentinel());
    EXPECT_EQ(rt.scheduler().routineCount(*owner), 1u);
    rt.world().destroy(o);
    frames(1);
    EXPECT_EQ(*released, 1);
    // Two seconds carry the clock past the one-second wait, so a second release or a late resume
    // of the dead frame would have had its chance.
    frames(120);
    EXPECT_EQ(*released, 1);
    EXPECT_EQ(rt.scheduler().routineCount(), 0u);
}

TEST_F(TimeRoutines, SceneUnloadDestroysRoutinesAndDelayedOperations) {
    FunctionSceneSource src;
    Owner* owner = nullptr;
    src.add("A", [&](World& w) { owner = w.create("O")->add<Owner>(); });
    src.add("B", [&](World& w) { w.create("Other"); });
    // The world is given a pointer, so src has to live for as long as scenes are loaded through
    // it.
    rt.world().setSceneSource(&src);
    // Loads before returning, so owner is set when the next line reads it.
    rt.world().loadSceneNow("A");
    auto released = owner->released;
    owner->startRoutine(owner->holdSentinel());
    rt.world().loadScene("B");
    frames(90);
    EXPECT_EQ(*released, 1);
    EXPECT_EQ(rt.scheduler().routineCount(), 0u);
}

TEST_F(TimeRoutines, AwaitingAChildRoutineResumesTheParentWhenItEnds) {
    worker->startRoutine(worker->parent());
    EXPECT_EQ(worker->log, (std::vector<std::string>{"child begin"}));
    frames(7);  // 0.1 s rounds up to the seventh frame at 60 per second
    EXPECT_EQ(worker->log, (std::vector<std::string>{"child begin", "child end", "parent resumed"}));
}

TEST_F(TimeRoutines, AFailingRoutineEndsTheRoutinesAwaitingItAndTheLogNamesThem) {
#ifdef __cpp_lib_source_location
    // Where source_location is available the logged name carries its class, so the text searched
    // for is "Worker::failing' ended"; otherwise it is "'failing' ended".
    const std::string kOwner = "Worker::";
#else
    const std::string kOwner = "'";  // without source_location the log knows only the bare function name
#endif
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "throws before its first wait" : "throws after a wait");
        worker->log.clear();
        LogCapture log;
        worker->startRoutine(worker->outermost(atOnce));
        frames(3);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty log.
        EXPECT_TRUE(worker->log.empty()) << worker->log.front();
        EXPECT_EQ(rt.scheduler().routineCount(*worker), 0u);
        // One error per routine in the chain, innermost first: failing, awaiting, outermost.
        // ASSERT stops the test here if the count differs, before lines() is indexed up to 2.
        ASSERT_EQ(log.count(LogLevel::Error), 3);
        EXPECT_NE(log.lines()[0].message.find("Worker on 'W': routine '"), std::string::npos) << log.lines()[0].message;
        EXPECT_NE(log.lines()[0].message.find(kOwner + "failing' ended with an exception (boom)"), std::string::npos)
            << log.lines()[0].message;
        EXPECT_NE(log.lines()[1].message.find(kOwner + "awaiting' is stopped: the routine it awaited, '"), std::string::npos)
            << log.lines()[1].message;
        EXPECT_NE(log.lines()[2].message.find(kOwner + "outermost' is stopped"), std::string::npos) << log.lines()[2].message;
    }
}

TEST_F(TimeRoutines, AFailureReachesTheAwaitingFrameWhichMayCatchItAndGoOn) {
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "throws before its first wait" : "throws after a wait");
        worker->log.clear();
        LogCapture log;
        worker->startRoutine(worker->catching(atOnce));
        // Enough for the longer case: one frame until the throw, then seven for the child's 0.1 s.
        frames(10);
        EXPECT_EQ(worker->log, (std::vector<std::string>{"caught boom", "child begin", "child end", "parent went on"}));
        EXPECT_EQ(log.count(LogLevel::Error), 1);  // the failing routine only
        EXPECT_EQ(rt.scheduler().routineCount(*worker), 0u);
    }
}

TEST_F(TimeRoutines, PendingWaitResumesOnceDone) {
    Flag flag;
    worker->startRoutine(worker->download(&flag));
    frames(10);
    EXPECT_TRUE(worker->log.empty());
    flag.value = true;
    frames(1);
    EXPECT_EQ(worker->log, (std::vector<std::string>{"downloaded"}));
}

TEST_F(TimeRoutines, StartByNameWithArgumentAndErrors) {
    LogCapture log;
    // The routine finishes inside this call, so its log entry can be checked without running a
    // frame.
    EXPECT_TRUE(worker->startRoutine("named", std::string("狗")));
    EXPECT_EQ(worker->log.back(), "named 狗");
    EXPECT_FALSE(worker->startRoutine("missing"));
    EXPECT_FALSE(worker->startRoutine("named", 3.5f));  // wrong kind of argument
    EXPECT_EQ(log.count(LogLevel::Error), 2);
}

TEST_F(TimeRoutines, DelayedOperationsRunOnceAfterScaledDelayAndDieWithOwner) {
    EXPECT_TRUE(worker->runLater("mark", 1.0f));
    worker->runLater("mark", 0.5f);
    rt.clock().setTimeScale(0);
    frames(100);
    EXPECT_TRUE(worker->log.empty());
    rt.clock().setTimeScale(1);
    // 30 frames reach 0.5 s, so the operation requested second runs first; the next 30 reach 1 s.
    // The frozen frames before counted for nothing.
    frames(30);
    EXPECT_EQ(worker->log, (std::vector<std::string>{"mark"}));
    frames(30);
    EXPECT_EQ(worker->log, (std::vector<std::string>{"mark", "mark"}));
    frames(100);
    EXPECT_EQ(worker->log.size(), 2u);
    worker->runLater("mark", 0.1f);
    rt.world().destroy(obj);
    frames(20);
    EXPECT_EQ(rt.scheduler().delayedCount(), 0u);
}

TEST_F(TimeRoutines, StoppingFromInsideTheRoutineItselfIsSafe) {
    struct SelfStopper : Component {
        int after = 0;
        Routine run() {
            co_await nextFrame();
            // Stops the routine from within its own frame. Destroying a coroutine that is not
            // suspended is undefined, so the frame has to last until the next co_await, from which
            // it is not resumed.
            stopAllRoutines();
            co_await nextFrame();
            ++after;  // never reached
        }
    };
    auto* s = obj->add<SelfStopper>();
    s->startRoutine(s->run());
    frames(5);
    EXPECT_EQ(s->after, 0);
    EXPECT_EQ(rt.scheduler().routineCount(*s), 0u);
}

TEST_F(TimeRoutines, NamedRequestsReachEveryComponentWithTheOperation) {
    auto* second = obj->add<Worker>();
    obj->add<Owner>();  // has no such operation
    // The result counts components that have the operation, two Workers here, and not calls that
    // succeeded, as the mismatched argument below shows.
    EXPECT_EQ(sendRequest(*obj, "markWith", 7.0f), 2);
    EXPECT_EQ(worker->log.back(), "mark 7");
    EXPECT_EQ(second->log.back(), "mark 7");
    EXPECT_EQ(sendRequest(*obj, "nobody"), 0);
    LogCapture log;
    EXPECT_EQ(sendRequest(*obj, "markWith", std::string("x")), 2);  // counted, but skipped with errors
    EXPECT_EQ(log.count(LogLevel::Error), 2);
    EXPECT_EQ(worker->log.back(), "mark 7");
}
