// The daily leaderboard: a new ranking on the first day and on every new date, scores that only grow
// within a day, and the player's kills of the day.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "economy/bot_names_generator.h"
#include "economy/leaderboard_manager.h"
#include "economy/shop_manager.h"
#include "foundation/save_manager.h"
#include "platform/store/store_test_support.h"

namespace td {
namespace {

// Plays days on the leaderboard by moving a fake clock by hand. The tests that need a time set
// clockNow, which the board reads through the static hook LeaderboardManager::now, so the hook and
// the time must be in place before a board starts. Board starts one in memory for a single
// sitting, while Launch adds a SaveManager so that a later launch can read back what an earlier
// one stored. The hook outlives every scene, so whoever sets it clears it again.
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
        // Twelve entries have indices 0 to 11, so the upper bound of 10 checked in DayByDay shuts
        // out just the last one.
        o->AddComponent<ShopManager>()->shopAvatars.resize(12);
        board = o->AddComponent<LeaderboardManager>();
        // No Engine runs this scene, so Start is called by hand, after the clock hook is set.
        board->Start();
    }
    ~Board() { LeaderboardManager::now = nullptr; }
};

bool Sorted(const std::vector<LeaderboardScore>& r) {
    // The strict comparison lets equal scores stand next to each other; is_sorted needs a strict
    // order, so >= would not do.
    return std::is_sorted(r.begin(), r.end(), [](auto& a, auto& b) { return a.score > b.score; });
}

DateTime LocalNoon(int day) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 11 is December.
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    // A negative value makes mktime work out for itself whether summer time applies, so noon stays
    // noon in the local zone.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(Leaderboard, DayByDay) {
    // Noon: the hour's steps below stay within the day whenever the test runs.
    clockNow = LocalNoon(10);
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
    // 30 + 40 minutes make it 13:10, past the hour but on the same date.
    clockNow += std::chrono::minutes(40);
    // Plain auto copies the rows, so before and later stay two separate snapshots.
    const auto later = b.board->GetRanking();
    EXPECT_TRUE(Sorted(later));
    EXPECT_GE(later.front().score, before.front().score);
    // Rows may change places between the reads, so sums are compared rather than rows at the same
    // index.
    int total = 0, totalBefore = 0;
    for (auto& r : later)
        total += r.score;
    for (auto& r : before)
        totalBefore += r.score;
    EXPECT_GE(total, totalBefore);

    // A new date: a new ranking and the day's kills start again.
    clockNow += std::chrono::hours(24);
    // The result is dropped: the read is made so that the board notices the new date, 13:10 on the
    // 11th.
    b.board->GetRanking();
    EXPECT_EQ(b.board->GetPlayerKills(), 0);
    EXPECT_EQ(b.board->rankingDate, LeaderboardManager::FormatDate(clockNow));
}

// One launch of the game: the document store over the data folder, the catalogue and the board.
struct Launch {
    Scene scene{"Launch"};
    SaveManager* save = nullptr;
    LeaderboardManager* board = nullptr;
    Launch() {
        LeaderboardManager::now = &FakeNow;
        GameObject* o = scene.CreateGameObject("managers");
        save = o->AddComponent<SaveManager>();
        o->AddComponent<ShopManager>()->shopAvatars.resize(12);
        board = o->AddComponent<LeaderboardManager>();
        board->Start();
    }
    // The body runs before the member scene is destroyed, so save still points to a live component
    // here.
    ~Launch() {
        save->ForceSyncMemoryFile();  // the game quits
        LeaderboardManager::now = nullptr;
    }
};

// A multiset ignores the order of rows but still counts a nickname that occurs twice.
std::multiset<std::string> Nicknames(const std::vector<LeaderboardScore>& r) {
    std::multiset<std::string> out;
    for (const auto& row : r)
        out.insert(row.nickname);
    return out;
}

TEST(Leaderboard, RestartsKeepTheDaysRankingAndStepItOnceAndANewDayStartsAgain) {
    test::TempDir dir;
    // The folder is a static setting, made before the first launch so that all three launches
    // share the same files.
    SaveManager::SetDataFolder(dir.path());
    clockNow = LocalNoon(20);
    std::vector<LeaderboardScore> first;
    {
        // The closing brace ends this launch, and its destructor syncs the store before the next
        // Launch reads it.
        Launch game;
        EXPECT_EQ(game.board->GetPlayerKills(), 0);
        game.board->AddPlayerKills(4);
        first = game.board->GetRanking();
    }
    clockNow += std::chrono::minutes(10);
    std::vector<LeaderboardScore> second;
    {
        Launch game;
        EXPECT_EQ(game.board->GetPlayerKills(), 4);
        EXPECT_EQ(game.board->rankingDate, "20/12/2026");
        second = game.board->ranking;
        ASSERT_EQ(second.size(), 150u);
        EXPECT_EQ(Nicknames(second), Nicknames(first)) << "the same rows, read back from the file";
        EXPECT_TRUE(Sorted(second));
        // The step at start runs whatever the time since the last one; no row loses score.
        std::map<std::string, int> before;
        // A repeated nickname keeps its highest score: 20 and 30 give 30. A row then counts as
        // grown only if it beats every earlier row of that name.
        for (const auto& row : first)
            before[row.nickname] = std::max(before[row.nickname], row.score);
        int grown = 0;
        for (const auto& row : second) {
            EXPECT_GE(row.score, 13) << "noon scores start at h + 1";
            grown += row.score > before[row.nickname] ? 1 : 0;
        }
        EXPECT_GT(grown, 0);
        EXPECT_EQ(game.board->GetRanking().front().score, second.front().score)
            << "within the hour a read changes nothing";
    }
    clockNow = LocalNoon(21);
    {
        Launch game;
        EXPECT_EQ(game.board->GetPlayerKills(), 0) << "a new day";
        EXPECT_EQ(game.board->rankingDate, "21/12/2026");
        EXPECT_NE(Nicknames(game.board->ranking), Nicknames(second));
    }
    SaveManager::SetDataFolder("");
}

TEST(Leaderboard, ASecondCopyRemovesOnlyItself) {
    clockNow = LocalNoon(20);
    LeaderboardManager::now = &FakeNow;
    Scene scene("Two boards");
    GameObject* o = scene.CreateGameObject("managers");
    o->AddComponent<ShopManager>()->shopAvatars.resize(12);
    LeaderboardManager* first = o->AddComponent<LeaderboardManager>();
    o->AddComponent<LeaderboardManager>();
    // Here the engine's frames run the components, unlike the fixtures above, and both frames pass
    // before the number of copies is checked.
    Engine engine(scene);
    engine.Frame(0.02);
    engine.Frame(0.02);
    EXPECT_EQ(LeaderboardManager::Instance, first);
    EXPECT_NE(o->GetComponent<ShopManager>(), nullptr) << "the managers' object stays";
    EXPECT_EQ(o->GetComponents<LeaderboardManager>().size(), 1u);
    EXPECT_EQ(first->ranking.size(), 150u);
    LeaderboardManager::now = nullptr;
}

TEST(Leaderboard, DateFormat) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 20;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const DateTime t = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    // Day 20 cannot be a month, so this text also pins the day before the month.
    EXPECT_EQ(LeaderboardManager::FormatDate(t), "20/12/2026");
    // mktime and LocalHour both work in local time, so 12 holds in whatever zone the test runs.
    EXPECT_EQ(LeaderboardManager::LocalHour(t), 12);
}

}  // namespace
}  // namespace td
