/*
 * Keeps a ranking of generated rows in memory and mirrors it to SaveManager when one exists. Start
 * loads or makes the rows, then UpdateRanking applies two rules: a changed local date replaces the
 * rows, and otherwise an hour since the last refresh redraws the scores upward. GetRanking applies
 * the same rules before handing the rows out, so reading the board can change it. Names, avatars
 * and scores are drawn from one generator private to the board.
 */
#include "economy/leaderboard_manager.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "economy/bot_names_generator.h"
#include "economy/shop_manager.h"
#include "foundation/coin_math.h"
#include "foundation/save_manager.h"

namespace td {

void to_json(nlohmann::json& j, const LeaderboardScore& s) {
    j = nlohmann::json{{"nickname", s.nickname}, {"avatar", s.avatar}, {"score", s.score}};
}
// A missing key takes its default, while a key holding the wrong type makes nlohmann throw.
void from_json(const nlohmann::json& j, LeaderboardScore& s) {
    s.nickname = j.value("nickname", std::string());
    s.avatar = j.value("avatar", 0);
    s.score = j.value("score", 0);
}

namespace {
// The leaderboard draws from its own generator: when and how often it re-makes its rows depends on the
// date, and that must not shift what a match draws from the shared one.
RandomSource& BoardSource() {
    static RandomSource source(0x1eadb0au);
    return source;
}

// Points the name generator at the board's source for one scope. Scopes nest: MakeRanking holds
// one while New opens another, and each destructor restores what its constructor found.
struct LendSource {
    RandomSource* previous;
    LendSource() : previous(BotNamesGenerator::source) { BotNamesGenerator::source = &BoardSource(); }
    ~LendSource() { BotNamesGenerator::source = previous; }
};

std::tm LocalTime(DateTime t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm out{};
    localtime_r(&tt, &out);
    return out;
}

// Highest score first; the stable sort keeps rows with equal scores in their earlier order across
// refreshes.
void SortRanking(std::vector<LeaderboardScore>& ranking) {
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const LeaderboardScore& a, const LeaderboardScore& b) { return a.score > b.score; });
}

std::vector<LeaderboardScore> MakeRanking() {
    LendSource lend;
    std::vector<LeaderboardScore> out;
    for (int i = 0; i < LeaderboardManager::kRows; ++i)
        out.push_back(LeaderboardScore::New());
    SortRanking(out);
    return out;
}
}  // namespace

DateTime LeaderboardManager::Now() {
    return now ? now() : std::chrono::system_clock::now();
}

std::string LeaderboardManager::FormatDate(DateTime t) {
    const std::tm tm = LocalTime(t);
    char buf[48];
    // tm_mon counts from 0 and tm_year from 1900. UpdateRanking compares this text only for
    // equality, so a changed format would read as a new day.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

int LeaderboardManager::LocalHour(DateTime t) {
    return LocalTime(t).tm_hour;
}

// Grows with the local hour: with a = 7 and a second draw of 3, hour 0 gives 7 * 1 + 3 = 10 and
// hour 20 gives 7 * 21 + 3 = 150.
int LeaderboardScore::GetRandomScore() {
    const int a = BoardSource().Range(1, 13);
    const int h = LeaderboardManager::LocalHour(LeaderboardManager::Now());
    return a * (h + 1) + BoardSource().Range(0, 5);
}

int LeaderboardScore::GetRandomAvatar() {
    const int count = ShopManager::Instance ? static_cast<int>(ShopManager::Instance->shopAvatars.size()) : 0;
    // The last avatar is never drawn; with fewer than two avatars the draw is always 0.
    return BoardSource().Range(0, std::max(1, count - 1));
}

LeaderboardScore LeaderboardScore::New() {
    LendSource lend;
    LeaderboardScore s;
    s.nickname = BotNamesGenerator::GenerateBotName();
    s.avatar = GetRandomAvatar();
    s.score = GetRandomScore();
    return s;
}

void LeaderboardManager::Awake() {
    // A second copy removes only itself: the object it sits on holds the other managers too.
    if (Instance && Instance != this) {
        Destroy(static_cast<Component*>(this));
        return;
    }
    RegisterInstance();
}

void LeaderboardManager::Start() {
    if (Instance != this) return;  // a second copy must not step or save the ranking
    SaveManager* save = SaveManager::Instance;
    playerKills = save ? save->LoadValue("playerKills", 0) : playerKills;
    if (save && save->isKeyExist("leaderboardScores"))
        ranking = save->LoadValue("leaderboardScores", std::vector<LeaderboardScore>{});
    if (ranking.empty()) ranking = MakeRanking();
    UpdateRanking();
    SaveRanking();
    lastRankingUpdate = save ? save->LoadValue("lastScoreUpdate", Now()) : Now();
}

void LeaderboardManager::SaveRanking() {
    if (SaveManager* save = SaveManager::Instance) save->SaveValue("leaderboardScores", ranking);
}

void LeaderboardManager::UpdateRanking() {
    SaveManager* save = SaveManager::Instance;
    const std::string today = FormatDate(Now());
    rankingDate = save ? save->LoadValue("rankingDate", std::string("none"))
                       : (rankingDate.empty() ? "none" : rankingDate);
    if (rankingDate != today) {
        // "none" means no day was stored before: the rows are made new, but the kills loaded or
        // counted so far stay.
        if (rankingDate != "none") {
            playerKills = 0;
            if (save) save->SaveValue("playerKills", 0);
        }
        ranking = MakeRanking();
        SaveRanking();
        rankingDate = today;
        if (save) save->SaveValue("rankingDate", today);
        return;
    }
    const auto since = Now() - lastRankingUpdate;
    if (std::chrono::duration<double, std::ratio<3600>>(since).count() >= 1.0) {
        // A redraw can only raise a row: 60 redrawn as 45 stays 60, redrawn as 88 becomes 88.
        // Several hours away still bring a single redraw.
        for (LeaderboardScore& s : ranking)
            s.score = std::max(s.score, LeaderboardScore::GetRandomScore());
        SortRanking(ranking);
        SaveRanking();
        lastRankingUpdate = Now();
        if (save) save->SaveValue("lastScoreUpdate", lastRankingUpdate);
    }
}

const std::vector<LeaderboardScore>& LeaderboardManager::GetRanking() {
    UpdateRanking();
    if (SaveManager* save = SaveManager::Instance) save->ForceSyncMemoryFile();
    // A reference to the live member: a later refresh changes the rows the caller sees.
    return ranking;
}

void LeaderboardManager::GetNewRanking() {
    ranking = MakeRanking();
    SaveRanking();
    // Stamping today keeps the next UpdateRanking on this date from replacing the new rows.
    rankingDate = FormatDate(Now());
    if (SaveManager* save = SaveManager::Instance) save->SaveValue("rankingDate", rankingDate);
}

void LeaderboardManager::AddPlayerKills(int killsToAdd) {
    if (killsToAdd == 0) return;
    playerKills = coin_math::Add(playerKills, killsToAdd);
    // Written at once (atomically): the day's kills must not wait for the game to quit.
    if (SaveManager* save = SaveManager::Instance) {
        save->SaveValue("playerKills", playerKills);
        save->ForceSyncMemoryFile();
    }
}

}  // namespace td
