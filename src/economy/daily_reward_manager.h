#pragma once
// The daily reward: coins and chest keys once every 24 hours from the moment of the last claim, offered
// at start-up and after matches while due.
#include <memory>
#include <string>

#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "platform/engine.h"

namespace td {

class DailyRewardManager : public SingletonComponent<DailyRewardManager> {
  public:
    int dailyKeysAmount = 2;
    // "DailyRewardCoins": remote, kept on the device once the service sent one.
    std::unique_ptr<RemoteConfigInt> dailyCoins;
    // The two amount texts of the reward window.
    std::string rewardCoinsText, rewardKeysText;

    int dailyCoinsAmount() const { return dailyCoins ? dailyCoins->Value() : 2500; }
    // The stored time of the next claim; absent or unreadable reads as a day ago, so the reward is due.
    DateTime nextDailyReward() const;
    void SetNextDailyReward(DateTime t);
    bool IsDailyRewardDue() const { return nextDailyReward() < Now(); }
    // Credits the reward when due; otherwise a warning and nothing changes.
    bool ClaimDailyReward();
    void UpdateDisplayedData();

    // The clock the reward follows; tests replace it.
    static inline DateTime (*now)() = nullptr;
    static DateTime Now();

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace td
