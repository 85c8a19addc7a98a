/*
 * Checks how a thread count is derived from a number of CPUs and how it reaches the driver through
 * LP_NUM_THREADS. The mapping is tested from a table, and the choice by setting or clearing the
 * variable, calling the function and reading the variable back. The environment belongs to the
 * whole process, so the guard object must exist before the first change.
 */
#include "platform/gl/rasterizer_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace td::gl {
namespace {

// Puts LP_NUM_THREADS back as it was, so other tests in this process see the driver's own setting.
class KeepThreadSetting {
  public:
    KeepThreadSetting() {
        if (const char* v = std::getenv("LP_NUM_THREADS")) old_ = v;
    }
    ~KeepThreadSetting() {
        if (old_)
            setenv("LP_NUM_THREADS", old_->c_str(), 1);
        else
            unsetenv("LP_NUM_THREADS");
    }

  private:
    std::optional<std::string> old_;
};

TEST(RasterizerThreadsTest, OneMoreThanTheCpusFromTwoUpAndTheDriversChoiceOnOne) {
    const struct {
        // Zero threads means that no number is chosen. From two CPUs up it is one more than the
        // CPUs, capped at 16, so 15 and 64 both give 16.
        int cpus, threads;
    } cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 4}, {8, 9}, {15, 16}, {64, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(RasterizerThreadsFor(c.cpus), c.threads) << c.cpus << " CPUs";
}

TEST(RasterizerThreadsTest, APlayersOwnSettingIsKeptAndOtherwiseTheUsableCpusCount) {
    KeepThreadSetting keep;
    setenv("LP_NUM_THREADS", "7", 1);
    EXPECT_NE(ChooseRasterizerThreads().find("LP_NUM_THREADS=7 is kept"), std::string::npos);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "7");

    unsetenv("LP_NUM_THREADS");
    ChooseRasterizerThreads();
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int expected = RasterizerThreadsFor(CPU_COUNT(&set));
    const char* chosen = std::getenv("LP_NUM_THREADS");
    // For a zero the variable must stay unset, not be set to "0".
    if (expected == 0)
        EXPECT_EQ(chosen, nullptr);
    else
        EXPECT_EQ(std::string(chosen ? chosen : ""), std::to_string(expected));
}

}  // namespace
}  // namespace td::gl
