#include "economy/shop_manager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "economy/varnex_manager.h"
#include "foundation/data.h"
#include "match/match_events.h"
#include "match/remote_values.h"
#include "platform/json_reader.h"
#include "services/events_manager.h"

namespace td {

TD_JSON_FIELDS(ShopCarModel, carName, (model, carModel), color, defaultPurchased, isPerkCar, levelUnlock,
               initialPowerupIndex, sortingOrder, gatchaPoolAmount, (priceCoins, defaultCarPriceCoins),
               (priceAds, defaultCarPriceAds), effectDelta, effectScale)
TD_JSON_FIELDS(ShopBowlerModel, bowlerName, model, color, sortingOrder, defaultPurchased, levelUnlock,
               gatchaPoolAmount, (priceCoins, defaultBowlerPriceCoins), (priceAds, defaultBowlerPriceAds))
TD_JSON_FIELDS(ShopFlagModel, flagName, pattern, emblem, defaultPurchased, gatchaPoolAmount)
TD_JSON_FIELDS(ShopAvatarModel, sprite, emblem, color, defaultPurchased, gatchaPoolAmount)

namespace {
template <typename T>
int IndexIn(const std::vector<T>& list, const T* entry) {
    for (size_t i = 0; i < list.size(); ++i)
        if (&list[i] == entry) return static_cast<int>(i);
    return -1;
}

const ShopManager& Shop() {
    static const ShopManager empty;
    return ShopManager::Instance ? *ShopManager::Instance : empty;
}

std::string Key(const char* prefix, int id) {
    return std::string(prefix) + std::to_string(id);
}

bool Owned(const char* prefix, int id, bool defaultPurchased) {
    if (defaultPurchased) return true;
    return Data::GetInt(Key(prefix, id), 0) == 1;
}

// floor(multiplier x base) in single precision. A remote multiplier that would make a price negative
// (a purchase that pays the player) or too large for a price is refused with one log line per value, and
// the base price stands.
int FloorPrice(const char* remoteKey, float multiplier, int base) {
    const float price = std::floor(multiplier * static_cast<float>(base));
    if (price >= 0.f && price < 2147483648.f) return static_cast<int>(price);
    static std::set<std::string> warned;
    if (warned.insert(remoteKey).second)
        Log::Warning(Str("Remote price factor \"", remoteKey, "\" = ", multiplier,
                         " gives no usable price; using the catalogue price"));
    return base;
}
// The coin price: the remote factor over the catalogue's; where the Varnex edition replaces videos, an
// item sold only for videos costs 100 coins a video.
int CoinPrice(const char* remoteKey, float multiplier, int coins, int ads) {
    const int price = FloorPrice(remoteKey, multiplier, coins);
    if (price == 0 && VarnexManager::IsOn()) return ads * 100;
    return price;
}

// The video price: none in the Varnex edition.
int AdPrice(const char* remoteKey, float multiplier, int ads) {
    if (VarnexManager::IsOn()) return 0;
    return FloorPrice(remoteKey, multiplier, ads);
}
}  // namespace

// Cars.
int ShopCarModel::carId() const {
    return IndexIn(Shop().shopCars, this);
}
bool ShopCarModel::IsAvalible() const {
    if (isPerkCar && !VarnexManager::IsOn()) return true;
    return Owned("car_purchased@", carId(), defaultPurchased);
}
void ShopCarModel::SetIsAvalible(bool owned) const {
    Data::Set(Key("car_purchased@", carId()), owned ? 1 : 0);
}
bool ShopCarModel::EverSeen() const {
    return Data::GetInt(Key("car_equipped@", carId()), defaultPurchased ? 1 : 0) == 1;
}
void ShopCarModel::SetEverSeen(bool seen) const {
    Data::Set(Key("car_equipped@", carId()), seen ? 1 : 0);
}
int ShopCarModel::GreedyAds() const {
    return Data::GetInt(Key("car_ads@", carId()), 0);
}
void ShopCarModel::SetGreedyAds(int count) const {
    Data::Set(Key("car_ads@", carId()), static_cast<int32_t>(count));
}
int ShopCarModel::CarPriceCoins() const {
    return CoinPrice("CarCoinPriceMultipler", RemoteValues::CarCoinPriceMultipler(), defaultCarPriceCoins,
                     defaultCarPriceAds);
}
int ShopCarModel::CarPriceAds() const {
    return AdPrice("CarAdPriceMultipler", RemoteValues::CarAdPriceMultipler(), defaultCarPriceAds);
}
int ShopCarModel::GreedyAdAmount() {
    return RemoteValues::CarAds();
}
int ShopCarModel::AdThreshold() const {
    return RemoteValues::ConstAdAmounts() == 1 ? GreedyAdAmount() : CarPriceAds();
}

// Balls.
int ShopBowlerModel::bowlerId() const {
    return IndexIn(Shop().shopBowlers, this);
}
bool ShopBowlerModel::IsAvalible() const {
    return Owned("bowler_purchased@", bowlerId(), defaultPurchased);
}
void ShopBowlerModel::SetIsAvalible(bool owned) const {
    Data::Set(Key("bowler_purchased@", bowlerId()), owned ? 1 : 0);
}
bool ShopBowlerModel::EverSeen() const {
    return Data::GetInt(Key("bowler_equipped@", bowlerId()), defaultPurchased ? 1 : 0) == 1;
}
void ShopBowlerModel::SetEverSeen(bool seen) const {
    Data::Set(Key("bowler_equipped@", bowlerId()), seen ? 1 : 0);
}
int ShopBowlerModel::GreedyAds() const {
    return Data::GetInt(Key("bowler_ads@", bowlerId()), 0);
}
void ShopBowlerModel::SetGreedyAds(int count) const {
    Data::Set(Key("bowler_ads@", bowlerId()), static_cast<int32_t>(count));
}
int ShopBowlerModel::BowlerPriceCoins() const {
    return CoinPrice("BowlerCoinPriceMultipler", RemoteValues::BowlerCoinPriceMultipler(),
                     defaultBowlerPriceCoins, defaultBowlerPriceAds);
}
int ShopBowlerModel::BowlerPriceAds() const {
    return AdPrice("BowlerAdPriceMultipler", RemoteValues::BowlerAdPriceMultipler(), defaultBowlerPriceAds);
}
int ShopBowlerModel::GreedyAdAmount() {
    return RemoteValues::BowlerAds();
}
int ShopBowlerModel::AdThreshold() const {
    return RemoteValues::ConstAdAmounts() == 1 ? GreedyAdAmount() : BowlerPriceAds();
}

// Flags and avatars.
int ShopFlagModel::flagId() const {
    return IndexIn(Shop().shopFlags, this);
}
bool ShopFlagModel::IsAvalible() const {
    return Owned("flag_purchased@", flagId(), defaultPurchased);
}
void ShopFlagModel::SetIsAvalible(bool owned) const {
    Data::Set(Key("flag_purchased@", flagId()), owned ? 1 : 0);
}
bool ShopFlagModel::EverSeen() const {
    return Data::GetInt(Key("flag_equipped@", flagId()), defaultPurchased ? 1 : 0) == 1;
}
void ShopFlagModel::SetEverSeen(bool seen) const {
    Data::Set(Key("flag_equipped@", flagId()), seen ? 1 : 0);
}
int ShopAvatarModel::avatarId() const {
    return IndexIn(Shop().shopAvatars, this);
}
bool ShopAvatarModel::IsAvalible() const {
    return Owned("avatar_purchased@", avatarId(), defaultPurchased);
}
void ShopAvatarModel::SetIsAvalible(bool owned) const {
    Data::Set(Key("avatar_purchased@", avatarId()), owned ? 1 : 0);
}

// Views.
std::vector<const ShopCarModel*> ShopManager::PurchasableCars() const {
    std::vector<const ShopCarModel*> out;
    for (const auto& c : shopCars)
        out.push_back(&c);
    std::stable_sort(out.begin(), out.end(),
                     [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}
std::vector<const ShopBowlerModel*> ShopManager::PurchasableBowlers() const {
    std::vector<const ShopBowlerModel*> out;
    for (const auto& c : shopBowlers)
        out.push_back(&c);
    std::stable_sort(out.begin(), out.end(),
                     [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}
std::vector<const ShopFlagModel*> ShopManager::PurchasableFlags() const {
    std::vector<const ShopFlagModel*> out;
    for (const auto& c : shopFlags)
        out.push_back(&c);
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->flagName < b->flagName; });
    return out;
}

void ShopManager::UnlockByTotalAds(int totalAds) const {
    for (size_t id = 0; id < shopCars.size(); ++id) {
        const auto& c = shopCars[id];
        if (c.CarPriceAds() != 0 && !c.IsAvalible() && c.AdThreshold() <= totalAds) {
            c.SetIsAvalible(true);
            Analytics::EventsManager::CarUnlock(static_cast<int>(id), ContentUnlockSource::Ads);
        }
    }
    for (size_t id = 0; id < shopBowlers.size(); ++id) {
        const auto& b = shopBowlers[id];
        if (b.BowlerPriceAds() != 0 && !b.IsAvalible() && b.AdThreshold() <= totalAds) {
            b.SetIsAvalible(true);
            Analytics::EventsManager::BowlerUnlock(static_cast<int>(id), ContentUnlockSource::Ads);
        }
    }
}

void ShopManager::Awake() {
    RegisterInstance();
    // Created before anything reads a price; the default is not stored, so the first remote value
    // the service sends can still take its place.
    carAds = std::make_unique<RemoteConfigInt>("CarAds");
    bowlerAds = std::make_unique<RemoteConfigInt>("BowlerAds");
}

ShopManager::PictureEntries ShopManager::ReadPictureEntries(const std::string& dataDir) {
    const std::string dir = dataDir + "/shop/";
    PictureEntries read;
    read.flagsRead = json_reader::ReadListFile(dir + "flags.json", "flags", read.flags,
                                               [](ShopFlagModel& f, size_t id, const auto& e) {
                                                   f.flagModel = "flag_" + std::to_string(id);
                                                   // A stripe of the wrong form keeps its place, so the
                                                   // pattern keeps its layout.
                                                   json_reader::ReadEntries(e, "colors", f.colors);
                                               });
    read.avatarsRead = json_reader::ReadListFile(dir + "avatars.json", "avatars", read.avatars,
                                                 [](ShopAvatarModel&, size_t, const auto&) {});
    return read;
}

bool ShopManager::LoadCatalogue(const std::string& dataDir, PictureEntries* readAhead) {
    const std::string dir = dataDir + "/shop/";
    bool ok = json_reader::ReadListFile(
        dir + "cars.json", "cars", shopCars,
        [](ShopCarModel& c, size_t, const json_reader::Json&) { c.shopModel = c.carModel; });
    ok &= json_reader::ReadListFile(dir + "bowlers.json", "bowlers", shopBowlers,
                                    [](ShopBowlerModel& b, size_t, const auto&) {
                                        b.bowlerModel = "ball_" + b.model;
                                        b.shopModel = b.bowlerModel;
                                    });
    PictureEntries read = readAhead ? std::move(*readAhead) : ReadPictureEntries(dataDir);
    if (read.flagsRead) shopFlags = std::move(read.flags);
    if (read.avatarsRead) shopAvatars = std::move(read.avatars);
    return ok && read.flagsRead && read.avatarsRead;
}

}  // namespace td
