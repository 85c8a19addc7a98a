// Start-up workers read the data files while the window's video start switches the process's locale to
// the player's for a moment: a worker must read "0.5" as a half even when the player's locale writes
// numbers with a decimal comma.
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include <locale.h>

#include <nlohmann/json.hpp>

#include "platform/engine/background_task.h"

namespace td {
namespace {

// A locale of this machine that writes numbers with a decimal comma, or "" where there is none.
std::string CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "it_IT.UTF-8"}) {
        locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
        if (!l) continue;
        freelocale(l);
        return name;
    }
    return "";
}

struct Read {
    double strtod = 0.0;
    double json = 0.0;
    std::string printed;
};

// What a worker reads and writes while the process's locale is the comma one.
Read WhileTheLocaleIsSwitched(const std::string& locale, bool classicOnTheWorker) {
    std::promise<void> switched;
    std::future<Read> read = std::async(std::launch::async, [&switched, classicOnTheWorker] {
        if (classicOnTheWorker) UseClassicNumbersOnThisThread();
        switched.get_future().wait();
        Read r;
        r.strtod = std::strtod("0.5", nullptr);
        r.json = nlohmann::json::parse(R"({"volume": 0.75})").at("volume").get<double>();
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", 0.25);
        r.printed = text;
        return r;
    });
    const std::string before = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, locale.c_str());
    switched.set_value();
    Read r = read.get();
    setlocale(LC_ALL, before.c_str());
    return r;
}

TEST(BackgroundTask, AWorkerReadsNumbersTheSameWhileTheLocaleIsSwitched) {
    const std::string comma = CommaLocale();
    if (comma.empty()) GTEST_SKIP() << "no locale with a decimal comma on this machine";

    // The fault: a thread left on the process's locale reads the half as nothing.
    const Read plain = WhileTheLocaleIsSwitched(comma, false);
    EXPECT_EQ(plain.strtod, 0.0);
    EXPECT_EQ(plain.printed, "0,25");

    const Read worker = WhileTheLocaleIsSwitched(comma, true);
    EXPECT_EQ(worker.strtod, 0.5);
    EXPECT_EQ(worker.json, 0.75);
    EXPECT_EQ(worker.printed, "0.25");
}

TEST(BackgroundTask, StartUpWorkersReadNumbersTheClassicWay) {
    const std::string comma = CommaLocale();
    if (comma.empty()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
    std::promise<void> switched;
    std::shared_future<void> go = switched.get_future().share();
    std::future<double> half = RunInBackground([go] {
        go.wait();
        return std::strtod("0.5", nullptr);
    });
    const std::string before = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, comma.c_str());
    switched.set_value();
    const double read = half.get();
    setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(read, 0.5);
}

// The sounds and pictures painted at start-up run on the idle policy, so the window's start never waits
// behind them; on a machine too busy to run them, start-up stops waiting after its patience.
TEST(BackgroundTask, IdleWorkersRunOnTheIdlePolicyAndAreWaitedForOnlySoLong) {
    std::future<int> policy = RunWhenIdle([] { return sched_getscheduler(0); });
    EXPECT_EQ(policy.get(), SCHED_IDLE);

    std::promise<int> never;
    std::future<int> starved = never.get_future();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(TakeWithin(starved, std::chrono::milliseconds(30)).has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_TRUE(starved.valid()) << "a late result can still be taken";
    never.set_value(7);
    EXPECT_EQ(TakeWithin(starved, std::chrono::milliseconds(0)), 7);
    EXPECT_FALSE(TakeWithin(starved).has_value()) << "taken once";
}

}  // namespace
}  // namespace td
