/*
 * Compares a stored due time with a replaceable clock and, once that time has passed, pays coins
 * through the bound wallet and adds keys to the chest's stored count. Awake registers the
 * component and hands RewardedVideo a due check; OnDestroy takes it back. A claim moves the due
 * time first, then credits, then refreshes the amount texts.
 */
#include "economy/daily_reward_manager.h"

#include "economy/gatcha_controller.h"
#include "economy/player_wallet.h"
#include "foundation/match_events.h"

namespace td {

DateTime DailyRewardManager::Now() {
    return now ? now() : std::chrono::system_clock::now();
}

void DailyRewardManager::Awake() {
    if (!RegisterInstance(true)) return;
    // Default, persistence and range come from the remote key table.
    dailyCoins = std::make_unique<RemoteConfigInt>("DailyRewardCoins");
    // The hook looks Instance up at each call, so it answers false when no manager is registered.
    RewardedVideo::isDailyRewardDue = [] {
        return DailyRewardManager::Instance && DailyRewardManager::Instance->IsDailyRewardDue();
    };
    UpdateDisplayedData();
}

void DailyRewardManager::OnDestroy() {
    // Only the registered copy removes the hook; a rejected duplicate must leave it in place.
    if (Instance == this) RewardedVideo::isDailyRewardDue = nullptr;
}

DateTime DailyRewardManager::nextDailyReward() const {
    const DateTime dayAgo = std::chrono::time_point_cast<DateTime::duration>(Now() - std::chrono::hours(24));
    return Data::GetDateTime("DailyRewardNext", dayAgo);
}

void DailyRewardManager::SetNextDailyReward(DateTime t) {
    Data::SetDateTime("DailyRewardNext", t);
}

bool DailyRewardManager::ClaimDailyReward() {
    if (!IsDailyRewardDue()) {
        Log::Warning("The daily reward is not due yet; nothing was claimed");
        return false;
    }
    // The next one is 24 hours from this claim, not the next calendar day.
    SetNextDailyReward(std::chrono::time_point_cast<DateTime::duration>(Now() + std::chrono::hours(24)));
    if (PlayerWallet* wallet = PlayerWallet::Current())
        wallet->AddFinalCoins(dailyCoinsAmount(), "daily_reward");
    // Both branches raise the same stored count, so keys are kept without a chest: 3 stored plus 2
    // gives 5.
    if (GatchaController* chest = GatchaController::Instance)
        chest->SetGatchaTalons(chest->GatchaTalons() + dailyKeysAmount);
    else
        Data::Set("GatchaTalons", static_cast<int32_t>(Data::GetInt("GatchaTalons", 0) + dailyKeysAmount));
    UpdateDisplayedData();
    return true;
}

void DailyRewardManager::UpdateDisplayedData() {
    rewardKeysText = std::to_string(dailyKeysAmount);
    rewardCoinsText = std::to_string(dailyCoinsAmount());
}

}  // namespace td
