#pragma once
// The game's analytics vocabulary: one operation per event, called by the code that owns the moment.
// Each reaches the services through AnalyticsManager (and nothing happens without it), under its
// consent and readiness. Names and parameters are the wire names our collectors receive.
#include <string>

namespace td {

enum class ContentUnlockSource;

namespace Analytics {

class EventsManager {
  public:
    // A match starts: "level_start" with the selected car, ball, flag and arena.
    static void GameStart();
    // A match ended: "level_end"; place 0 is first; coins as the coin overlay counted them.
    static void GameEnd(bool isWin, int place, int coins);
    static void GameRevive(int level);
    // Attribution "af_level_N" at levels 5, 10, 15 and 20, then "completed_N_lvl" with the economy.
    static void PlayerLevelUp(int newLevel);
    static void ShowRateUsWindow();
    // good 5, bad 3, closed 0
    static void RateUsResult(int rateResult);
    static void PlayerKeepLevelProgress(int level);
    // Every final coin credit: "gameplay", "chest", "level_reward", "daily_reward".
    static void PlayerEarnCoins(int amount, const std::string& source);
    // An item became the player's; bought for coins also reports the spending.
    static void CarUnlock(int carId, ContentUnlockSource source);
    static void BowlerUnlock(int bowlerId, ContentUnlockSource source);
    static void MapUnlock(int mapId, ContentUnlockSource source);
    static void FlagUnlock(int flagId, ContentUnlockSource source);
    static void AvatarUnlock(int avatarId, ContentUnlockSource source);
    static void GenericUnlock(const std::string& contentName, ContentUnlockSource source);
    // A counted rewarded video; "success" goes out as "true" whatever it was.
    static void WatchRewarded(const std::string& context, bool success);

    static const char* SourceName(ContentUnlockSource source);
};

}  // namespace Analytics
}  // namespace td
