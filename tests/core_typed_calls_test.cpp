/*
 * Checks that a delayed call given as a method pointer can be cancelled by the method's registered
 * name, and that a method without one is refused with an error. Time advances only through
 * rt.frame().
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

using namespace zy;

namespace {

struct Later : Component {
    int rings = 0, silent = 0;
    void Ring() { ++rings; }
    void Unregistered() { ++silent; }
};

}  // namespace

ZY_REGISTER(Later, op("Ring", &Later::Ring))

namespace {

TEST(TypedCalls, RunLaterByMethodIsTheRegisteredOperationAndCancelsByItsName) {
    Runtime rt;
    Later* l = nullptr;
    rt.world().buildScene("S", [&](World& w) { l = w.create("L")->add<Later>(); });
    EXPECT_TRUE(l->runLater(&Later::Ring, 0.05f));
    // Two frames make 0.04 s, short of the 0.05 s delay; the third reaches 0.06 s and rings.
    for (int i = 0; i < 2; ++i) rt.frame(0.02f);
    EXPECT_EQ(l->rings, 0);
    rt.frame(0.02f);
    EXPECT_EQ(l->rings, 1);

    l->runLater(&Later::Ring, 0.05f);
    l->cancelRunLater("Ring");
    for (int i = 0; i < 5; ++i) rt.frame(0.02f);
    EXPECT_EQ(l->rings, 1);

    LogCapture log;
    EXPECT_FALSE(l->runLater(&Later::Unregistered, 0));
    rt.frame(0.02f);
    EXPECT_EQ(l->silent, 0);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

}  // namespace
