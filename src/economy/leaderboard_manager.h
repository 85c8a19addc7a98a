#pragma once
// The simulated daily leaderboard: 150 generated rows whose scores grow with the hour, replaced when the
// local date changes; the player's kills of the day are shown against them.
#include <chrono>
#include <string>
#include <vector>

#include "foundation/data.h"
#include "platform/engine.h"

namespace td {

struct LeaderboardScore {
    std::string nickname;
    int avatar = 0;
    int score = 0;

    static LeaderboardScore New();
    static int GetRandomScore();
    static int GetRandomAvatar();
};

class LeaderboardManager : public SingletonComponent<LeaderboardManager> {
  public:
    static constexpr int kRows = 150;

    std::vector<LeaderboardScore> ranking;
    std::string rankingDate;
    DateTime lastRankingUpdate{};
    int playerKills = 0;

    const std::vector<LeaderboardScore>& GetRanking();
    void GetNewRanking();
    int GetPlayerKills() const { return playerKills; }
    void AddPlayerKills(int killsToAdd);
    void UpdateRanking();

    // The clock and local time the rankings follow; tests replace them.
    static inline DateTime (*now)() = nullptr;
    static DateTime Now();
    static std::string FormatDate(DateTime t);  // "dd/MM/yyyy", local time
    static int LocalHour(DateTime t);

    void Awake() override;
    void Start() override;

  private:
    void SaveRanking();
};

}  // namespace td
