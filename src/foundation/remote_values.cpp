/*
 * Getters look their value up at the moment of the call and cache nothing, so a changed remote
 * value reaches the next caller. Tuning values pass through Read, which picks the built-in
 * fallback while the remote slot does not exist. The car and bowler ad counts come from Data
 * instead, with 5 as the fallback.
 */
#include "foundation/remote_values.h"

#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "platform/engine.h"

namespace td {

namespace {
// Checks exists() before touching Value(), and the fallback's type decides the result's type, so
// 1.f gives a float and true a bool.
template <typename Slot, typename T>
T Read(const Slot& slot, T fallback) {
    return slot.exists() ? static_cast<T>(slot->Value()) : fallback;
}
#define TD_REMOTE(field, fallback) Read(RemoteConfig::field, fallback)
}  // namespace

int RemoteValues::RoundTime() {
    const int value = TD_REMOTE(roundTime, kDefaultRoundTime);
    // A remote 0 or -5 ends up as 60, while 1 passes unchanged.
    if (value < 1) {
        Log::Warning(Str("RoundTime ", value, " is too short for a match; using ", kDefaultRoundTime, " s"));
        return kDefaultRoundTime;
    }
    return value;
}

int RemoteValues::PlayerKillGold() {
    return TD_REMOTE(playerKillGold, 10);
}
int RemoteValues::PropKillGold() {
    return TD_REMOTE(propKillGold, 3);
}
float RemoteValues::CarCoinPriceMultipler() {
    return TD_REMOTE(carCoinPriceMultipler, 1.f);
}
float RemoteValues::CarAdPriceMultipler() {
    return TD_REMOTE(carAdPriceMultipler, 1.f);
}
float RemoteValues::BowlerCoinPriceMultipler() {
    return TD_REMOTE(bowlerCoinPriceMultipler, 1.f);
}
float RemoteValues::BowlerAdPriceMultipler() {
    return TD_REMOTE(bowlerAdPriceMultipler, 1.f);
}
int RemoteValues::GreedyUnlockAds() {
    return TD_REMOTE(greedyUnlockAds, 0);
}
int RemoteValues::ConstAdAmounts() {
    return TD_REMOTE(constAdAmounts, 0);
}
int RemoteValues::CarAds() {
    return Data::GetInt("CarAds", 5);
}
int RemoteValues::BowlerAds() {
    return Data::GetInt("BowlerAds", 5);
}
bool RemoteValues::ProposeRate() {
    return TD_REMOTE(proposeRate, true);
}

}  // namespace td
