/*
 * Turns game moments such as match start, level-ups, unlocks and watched ads into named events
 * with parameters. The reporting methods look up the AnalyticsManager at each call and do nothing
 * without one; consent and readiness are checked later, inside that manager. Unlocks all end in
 * GenericUnlock, and cars, bowlers and maps pass through PricedUnlock first, which adds the coin
 * spend. No state is kept here: figures come from the game, shop and map managers and from saved
 * data.
 */
#include "services/events_manager.h"

#include "economy/shop_manager.h"
#include "foundation/data.h"
#include "foundation/extensions.h"
#include "match/game_manager.h"
#include "match/maps_manager.h"
#include "platform/json_reader.h"
#include "services/analytics_manager.h"
#include "vehicles/game_visuals.h"

namespace td {
// SourceName turns a value into one of these texts for "unlock_type", so renaming one here changes
// what the events carry.
TD_JSON_ENUM(ContentUnlockSource, {"Coins", ContentUnlockSource::Coins},
             {"Level", ContentUnlockSource::Level}, {"Gatcha", ContentUnlockSource::Gatcha},
             {"Ads", ContentUnlockSource::Ads})
}  // namespace td

namespace td::Analytics {

namespace {
// Looked up afresh for each event, so no pointer is held past the component's life.
AnalyticsManager* Manager() {
    return AnalyticsManager::Instance;
}

// What a coin purchase reports before the unlock itself.
void SpentCoins(AnalyticsManager& analytics, const std::string& itemName, int price) {
    // The attribution event carries no amount; item and price go only to analytics.
    analytics.sendAttributionEvent("af_spent_credits");
    analytics.sendAnalyticsEvent(
        "spend_virtual_currency",
        {{"item_name", itemName}, {"value", price}, {"virtual_currency_name", "SC"}});
}

// The shop's entry of that id, or none.
template <typename Item>
const Item* InShop(std::vector<Item> ShopManager::*list, int id) {
    // The member pointer picks the list, so one template serves cars, bowlers and flags. Without a
    // shop the result is null, which callers treat as nothing to report.
    ShopManager* shop = ShopManager::Instance;
    return shop ? Extensions::TryAt(shop->*list, id) : nullptr;
}

// Cars, balls and arenas: what they cost in coins, then the unlock under the item's name.
template <typename Item>
void PricedUnlock(const Item* item, ContentUnlockSource source, const char* kind, std::string Item::*name) {
    // An unknown item sends nothing at all, neither the spend nor the unlock.
    AnalyticsManager* analytics = Manager();
    if (!analytics || !item) return;
    // Only a coin purchase reports a price. A car bought with coins gives "af_spent_credits",
    // "spend_virtual_currency" and then "content_unlock"; one from an ad gives just the last. The
    // name member pointer is needed because each model calls its name field differently.
    if (source == ContentUnlockSource::Coins) SpentCoins(*analytics, item->*name, item->PriceCoins());
    EventsManager::GenericUnlock(std::string(kind) + " " + item->*name, source);
}
}  // namespace

const char* EventsManager::SourceName(ContentUnlockSource source) {
    return json_reader::EnumName(source, "Coins");
}

void EventsManager::GameStart() {
    AnalyticsManager* analytics = Manager();
    if (!analytics) return;
    AnalyticsParameters params;
    // Each pair from the current visuals becomes one parameter, so the content of "level_start"
    // follows ToParams.
    for (auto& [name, value] : GameVisuals::current().ToParams())
        params.emplace_back(name, value);
    analytics->sendAnalyticsEvent("level_start", params);
}

void EventsManager::GameEnd(bool isWin, int place, int coins) {
    if (AnalyticsManager* analytics = Manager())
        analytics->sendAnalyticsEvent(
            "level_end", {{"result", isWin ? "success" : "fail"}, {"position", place}, {"coins", coins}});
}

void EventsManager::GameRevive(int level) {
    if (AnalyticsManager* analytics = Manager())
        analytics->sendAnalyticsIntEvent("level_revive", "level", level);
}

void EventsManager::PlayerLevelUp(int newLevel) {
    AnalyticsManager* analytics = Manager();
    if (!analytics) return;
    // Attribution hears only of every fifth level up to 20: level 10 sends "af_level_10" as well
    // as "completed_10_lvl", while 7 and 25 send only the "completed" event.
    if (newLevel <= 20 && newLevel % 5 == 0)
        analytics->sendAttributionEvent("af_level_" + std::to_string(newLevel));
    GameManager* gm = GameManager::Instance;
    // Reads the saved counter for one context, for example "RewardedCountgatcha"; a counter never
    // written reads as 0. The context spelling must match the one used when the counter is saved.
    auto ads = [](const char* context) { return Data::GetInt(std::string("RewardedCount") + context, 0); };
    analytics->sendAnalyticsEvent("completed_" + std::to_string(newLevel) + "_lvl",
                                  {{"current_SC", gm ? gm->totalPoints : 0},
                                   {"max_SC", gm ? gm->MaxSC() : 0},
                                   {"spent_SC", gm ? gm->SpentSC() : 0},
                                   {"ads_gatcha", ads("gatcha")},
                                   {"ads_cash", ads("cash")},
                                   {"ads_unlock", ads("unlock")},
                                   {"ads_boosts", ads("boosts")},
                                   {"ads_continue", ads("continue")},
                                   {"ads_payout", ads("payout")},
                                   {"ads_progress", ads("progress")}});
}

void EventsManager::ShowRateUsWindow() {
    AnalyticsManager* analytics = Manager();
    if (!analytics) return;
    // Without a GameManager the event still goes out, with level 1 and no plays.
    GameManager* gm = GameManager::Instance;
    analytics->sendAnalyticsEvent("rateus_show", {{"level", gm ? gm->currentPlayerLevel : 1},
                                                  {"play_count", gm ? gm->playCount() : 0}});
}

void EventsManager::RateUsResult(int rateResult) {
    if (AnalyticsManager* analytics = Manager())
        analytics->sendAnalyticsIntEvent("rateus_result", "result", rateResult);
}

void EventsManager::PlayerKeepLevelProgress(int level) {
    if (AnalyticsManager* analytics = Manager())
        analytics->sendAnalyticsIntEvent("keep_progress", "level", level);
}

// Uses the same currency name as the spend event in SpentCoins, so earned and spent coins fall
// under one currency.
void EventsManager::PlayerEarnCoins(int amount, const std::string& source) {
    if (AnalyticsManager* analytics = Manager())
        analytics->sendAnalyticsEvent(
            "earn_virtual_currency",
            {{"source", source}, {"value", amount}, {"virtual_currency_name", "SC"}});
}

void EventsManager::CarUnlock(int carId, ContentUnlockSource source) {
    PricedUnlock(InShop(&ShopManager::shopCars, carId), source, "Car", &ShopCarModel::carName);
}

void EventsManager::BowlerUnlock(int bowlerId, ContentUnlockSource source) {
    PricedUnlock(InShop(&ShopManager::shopBowlers, bowlerId), source, "Bowler", &ShopBowlerModel::bowlerName);
}

void EventsManager::MapUnlock(int mapId, ContentUnlockSource source) {
    MapsManager* maps = MapsManager::Instance;
    // Maps come from MapsManager rather than the shop; a missing manager gives a null item, which
    // PricedUnlock ignores.
    PricedUnlock(maps ? Extensions::TryAt(maps->maps, mapId) : nullptr, source, "Map", &Map::displayName);
}

void EventsManager::FlagUnlock(int flagId, ContentUnlockSource source) {
    const ShopFlagModel* flag = InShop(&ShopManager::shopFlags, flagId);
    // Goes straight to GenericUnlock, so a flag reports its unlock but no coin spend, whatever the
    // source.
    if (Manager() && flag) GenericUnlock("Flag " + flag->flagName, source);
}

void EventsManager::AvatarUnlock(int avatarId, ContentUnlockSource source) {
    // There is no list lookup here: the id itself serves as the name, so 3 is reported as "Avatar
    // 3".
    if (Manager()) GenericUnlock("Avatar " + std::to_string(avatarId), source);
}

// The last step of every unlock, giving them all one event name and telling them apart by
// "content_name", such as "Map " plus the display name.
void EventsManager::GenericUnlock(const std::string& contentName, ContentUnlockSource source) {
    if (AnalyticsManager* analytics = Manager())
        analytics->sendAnalyticsEvent("content_unlock",
                                      {{"content_name", contentName}, {"unlock_type", SourceName(source)}});
}

void EventsManager::WatchRewarded(const std::string& context, bool success) {
    AnalyticsManager* analytics = Manager();
    if (!analytics) return;
    (void)success;  // reported as "true" either way, as the dashboards have always read it
    // Both attribution events go out without parameters; the context travels only in "ad_watch",
    // as "type".
    analytics->sendAttributionEvent("ad_reward");
    analytics->sendAttributionEvent("ad_show");
    analytics->sendAnalyticsEvent("ad_watch",
                                  {{"placement", "rewarded"}, {"success", "true"}, {"type", context}});
}

}  // namespace td::Analytics
