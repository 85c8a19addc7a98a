// The daily leaderboard: a new ranking on the first day and on every new date, scores that only grow
// within a day, and the player's kills of the day.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "economy/bot_names_generator.h"
#include "economy/leaderboard_manager.h"
#include "economy/shop_manager.h"

namespace td {
namespace {

DateTime clockNow;
DateTime FakeNow() {
    return clockNow;
}

struct Board {
    Scene scene{"Board"};
    LeaderboardManager* board = nullptr;
    Board() {
        LeaderboardManager::now = &FakeNow;
        GameObject* o = scene.CreateGameObject("board");
        o->AddComponent<ShopManager>()->shopAvatars.resize(12);
        board = o->AddComponent<LeaderboardManager>();
        board->Start();
    }
    ~Board() { LeaderboardManager::now = nullptr; }
};

bool Sorted(const std::vector<LeaderboardScore>& r) {
    return std::is_sorted(r.begin(), r.end(), [](auto& a, auto& b) { return a.score > b.score; });
}

TEST(Leaderboard, DayByDay) {
    clockNow = std::chrono::system_clock::now();
    Board b;
    EXPECT_EQ(b.board->ranking.size(), 150u);
    EXPECT_TRUE(Sorted(b.board->ranking));
    EXPECT_EQ(b.board->GetPlayerKills(), 0);
    EXPECT_EQ(b.board->rankingDate, LeaderboardManager::FormatDate(clockNow));
    for (const auto& row : b.board->ranking) {
        EXPECT_LE(BotNamesGenerator::TextLength(row.nickname), 10u);
        EXPECT_GE(row.avatar, 0);
        EXPECT_LE(row.avatar, 10) << "the last avatar is never drawn";
    }
    b.board->AddPlayerKills(3);
    b.board->AddPlayerKills(0);
    EXPECT_EQ(b.board->GetPlayerKills(), 3);

    // Within the hour nothing changes; an hour later no score falls.
    const auto before = b.board->GetRanking();
    clockNow += std::chrono::minutes(30);
    EXPECT_EQ(b.board->GetRanking().front().score, before.front().score);
    clockNow += std::chrono::minutes(40);
    const auto later = b.board->GetRanking();
    EXPECT_TRUE(Sorted(later));
    EXPECT_GE(later.front().score, before.front().score);
    int total = 0, totalBefore = 0;
    for (auto& r : later)
        total += r.score;
    for (auto& r : before)
        totalBefore += r.score;
    EXPECT_GE(total, totalBefore);

    // A new date: a new ranking and the day's kills start again.
    clockNow += std::chrono::hours(24);
    b.board->GetRanking();
    EXPECT_EQ(b.board->GetPlayerKills(), 0);
    EXPECT_EQ(b.board->rankingDate, LeaderboardManager::FormatDate(clockNow));
}

TEST(Leaderboard, DateFormat) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 20;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const DateTime t = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    EXPECT_EQ(LeaderboardManager::FormatDate(t), "20/12/2026");
    EXPECT_EQ(LeaderboardManager::LocalHour(t), 12);
}

}  // namespace
}  // namespace td
