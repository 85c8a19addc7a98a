// The timeout scheduler on the game clock, driven through a scene and the engine's virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/utils.h"
#include "platform/engine.h"

namespace td {
namespace {

class TimeoutSchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        Time::SetTimeScale(1.f);
        Utils::ClearTimeouts();
        scene.CreateGameObject("utils")->AddComponent<Utils>();
    }
    void TearDown() override {
        Time::SetTimeScale(1.f);
        Utils::ClearTimeouts();
    }
    // Frames of 0.1 s until game time reaches t.
    void RunUntil(float t) {
        engine.RunVirtualUntil([t] { return Time::time() >= t - 1e-4f; }, 100000, 0.1);
    }

    Scene scene;
    Engine engine{scene};
};

TEST_F(TimeoutSchedulerTest, SameDelayGetsDistinctKeysAndRunsInOrder) {
    RunUntil(2.f);
    std::vector<int> order;
    float now = Time::time();
    auto a = Utils::SetTimeout([&] { order.push_back(1); }, 0.5f);
    auto b = Utils::SetTimeout([&] { order.push_back(2); }, 0.5f);
    ASSERT_NE(a, b);
    EXPECT_FLOAT_EQ(a.T, now + 0.5f);
    EXPECT_NEAR(b.T, a.T + a.T / 10000000.f + 0.0001f, 1e-6f);
    RunUntil(now + 0.6f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(Utils::PendingTimeouts(), 0u);
}

TEST_F(TimeoutSchedulerTest, RecurringRunsFromEachFrameNotFromTheOldDueTime) {
    // Frames of 0.3 s overshoot every due time, and the overshoot accumulates.
    engine.RunVirtualUntil([] { return Time::time() >= 10.f - 1e-4f; }, 1000, 0.1);
    ASSERT_NEAR(Time::time(), 10.f, 1e-3f);
    std::vector<float> runs;
    auto first = Utils::SetTimeout([&] { runs.push_back(Time::time()); }, 1.f, true);
    engine.RunVirtual(10, 0.09);  // up to 10.9: not due yet
    EXPECT_TRUE(runs.empty());
    engine.RunVirtual(1, 0.09);  // 10.99
    EXPECT_TRUE(runs.empty());
    engine.RunVirtual(1, 0.09);  // 11.08: the first frame at or after 11.0
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0], 11.08f, 1e-3f);
    engine.RunVirtual(11, 0.09);  // 12.07: one second after 11.08 is 12.08, not yet
    EXPECT_EQ(runs.size(), 1u);
    engine.RunVirtual(1, 0.09);  // 12.16
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[1], 12.16f, 1e-3f);

    // The identifier names the first run only: removing it now leaves the re-armed entry alone.
    Utils::RemoveTimeout(first);
    EXPECT_EQ(Utils::PendingTimeouts(), 1u);
    Utils::ExecuteInstant(first);
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(TimeoutSchedulerTest, NothingBecomesDueWhileTimeStandsStill) {
    int runs = 0;
    Utils::SetTimeout([&] { ++runs; }, 0.2f);
    Time::SetTimeScale(0.f);
    engine.RunVirtual(100, 0.1);
    EXPECT_EQ(runs, 0);
    Time::SetTimeScale(1.f);
    engine.RunVirtual(3, 0.1);
    EXPECT_EQ(runs, 1);
}

TEST_F(TimeoutSchedulerTest, ZeroDelayScheduledByACallbackRunsInTheSamePass) {
    engine.RunVirtual(1, 0.1);
    std::vector<std::string> calls;
    Utils::SetTimeout(
        [&] {
            calls.push_back("outer");
            Utils::SetTimeout([&] { calls.push_back("inner"); }, 0.f);
        },
        0.f);
    Utils::HandleTimeouts();
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(TimeoutSchedulerTest, RemoveAndExecuteInstant) {
    int a = 0, b = 0;
    auto ka = Utils::SetTimeout([&] { ++a; }, 5.f);
    auto kb = Utils::SetTimeout([&] { ++b; }, 5.f, true);
    Utils::ExecuteInstant(kb);  // runs at once and is not re-armed
    EXPECT_EQ(b, 1);
    Utils::RemoveTimeout(ka);
    Utils::RemoveTimeout(Utils::TimeoutCallback(123.f));  // matches nothing
    Utils::ExecuteInstant(Utils::TimeoutCallback::None());
    engine.RunVirtual(100, 0.1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(Utils::PendingTimeouts(), 0u);
}

TEST_F(TimeoutSchedulerTest, RecurringWithoutAPeriodIsRefused) {
    auto key = Utils::SetTimeout([] {}, 0.f, true);
    EXPECT_EQ(key, Utils::TimeoutCallback::None());
    EXPECT_EQ(Utils::PendingTimeouts(), 0u);
}

TEST_F(TimeoutSchedulerTest, AFailingCallbackEndsThePassAndTheRestRunLater) {
    engine.RunVirtual(1, 0.1);
    int later = 0;
    Utils::SetTimeout([] { throw std::runtime_error("boom"); }, 0.f);
    Utils::SetTimeout([&] { ++later; }, 0.f);  // nudged a ten-thousandth of a second later
    engine.RunVirtual(1, 0.1);
    EXPECT_EQ(later, 0) << "the failure ended the pass";
    EXPECT_EQ(Utils::PendingTimeouts(), 1u);
    engine.RunVirtual(1, 0.1);
    EXPECT_EQ(later, 1);
}

}  // namespace
}  // namespace td
