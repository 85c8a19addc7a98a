/*
 * Keeps the counts of rewarded videos in saved data, in total and per context, and hands the total
 * to the shop for unlocks.
 */
#include "economy/ads_manager.h"

#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/data.h"
#include "foundation/match_events.h"
#include "foundation/remote_config.h"
#include "services/events_manager.h"

namespace td {

void AdsManager::Awake() {
    RegisterInstance();
    totalAds = Data::GetInt("totalAds", 0);
}

void AdsManager::Report(const std::string& context) {
    if (Instance) Instance->ShowedRewarded(context);
}

void AdsManager::ShowedRewarded(const std::string& context) {
    if (VarnexManager::IsOn()) return;
    totalAds += 1;
    Data::Set("totalAds", static_cast<int32_t>(totalAds));
    Analytics::EventsManager::WatchRewarded(context, true);
    AddRewarded(context);
    // Runs after the total is raised, so the video just watched counts towards the unlocks.
    if (RemoteConfig::greedyUnlockAds.Value() == 0) ScanForNewUnlocks();
}

int AdsManager::GetRewarded(const std::string& context) {
    // The context is joined on as it is: "cash" is kept under "RewardedCountcash". A context not
    // yet counted gives 0.
    return Data::GetInt("RewardedCount" + context, 0);
}

void AdsManager::AddRewarded(const std::string& context) {
    Data::Set("RewardedCount" + context, static_cast<int32_t>(GetRewarded(context) + 1));
}

void AdsManager::ScanForNewUnlocks() const {
    if (ShopManager* shop = ShopManager::Instance) shop->UnlockByTotalAds(totalAds);
}

}  // namespace td
