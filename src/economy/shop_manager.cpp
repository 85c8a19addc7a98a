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
// A field of a catalogue entry, or `fallback` when it is absent. An entry that is no JSON object at all
// is kept with its defaults (and a log line), so the ids of the entries after it do not move.
const nlohmann::json& FieldOr(const nlohmann::json& entry, const char* key, const nlohmann::json& fallback) {
    if (!entry.is_object()) return fallback;
    auto it = entry.find(key);
    return it == entry.end() ? fallback : *it;
}

void CheckEntry(const nlohmann::json& entry, const char* file, size_t index) {
    if (!entry.is_object())
        Log::Warning(Str("Catalogue ", file, ": entry ", index, " is not an object; using its defaults"));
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
    const int price =
        FloorPrice("CarCoinPriceMultipler", RemoteValues::CarCoinPriceMultipler(), defaultCarPriceCoins);
    if (price == 0 && VarnexManager::IsOn()) return defaultCarPriceAds * 100;
    return price;
}
int ShopCarModel::CarPriceAds() const {
    if (VarnexManager::IsOn()) return 0;
    return FloorPrice("CarAdPriceMultipler", RemoteValues::CarAdPriceMultipler(), defaultCarPriceAds);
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
    const int price = FloorPrice("BowlerCoinPriceMultipler", RemoteValues::BowlerCoinPriceMultipler(),
                                 defaultBowlerPriceCoins);
    if (price == 0 && VarnexManager::IsOn()) return defaultBowlerPriceAds * 100;
    return price;
}
int ShopBowlerModel::BowlerPriceAds() const {
    if (VarnexManager::IsOn()) return 0;
    return FloorPrice("BowlerAdPriceMultipler", RemoteValues::BowlerAdPriceMultipler(),
                      defaultBowlerPriceAds);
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

bool ShopManager::LoadCatalogue(const std::string& dataDir) {
    using json_reader::Get;
    using nlohmann::json;
    bool ok = true;
    static const json kNone;
    const std::string dir = dataDir + "/shop/";
    if (auto doc = json_reader::ReadObjectFile(dir + "cars.json");
        doc && FieldOr(*doc, "cars", kNone).is_array()) {
        shopCars.clear();
        for (const json& e : (*doc)["cars"]) {
            CheckEntry(e, "cars.json", shopCars.size());
            ShopCarModel c;
            c.carName = Get<std::string>(e, "carName", "Car");
            c.carModel = Get<std::string>(e, "model", "buggy");
            c.shopModel = c.carModel;
            c.color = Get<Color>(e, "color", Color::FromHex(0xcccccc));
            c.defaultPurchased = Get<bool>(e, "defaultPurchased", false);
            c.isPerkCar = Get<bool>(e, "isPerkCar", false);
            c.levelUnlock = Get<int>(e, "levelUnlock", -1);
            c.initialPowerupIndex = Get<int>(e, "initialPowerupIndex", 0);
            c.sortingOrder = Get<int>(e, "sortingOrder", 0);
            c.gatchaPoolAmount = Get<int>(e, "gatchaPoolAmount", 1);
            c.defaultCarPriceCoins = Get<int>(e, "priceCoins", 0);
            c.defaultCarPriceAds = Get<int>(e, "priceAds", 0);
            c.effectDelta = Get<Vector3>(e, "effectDelta", Vector3(0.f));
            c.effectScale = Get<Vector3>(e, "effectScale", Vector3(1.f));
            shopCars.push_back(c);
        }
    } else {
        if (doc) Log::Warning(Str("Catalogue file ", dir, "cars.json has no \"cars\" list"));
        ok = false;
    }
    if (auto doc = json_reader::ReadObjectFile(dir + "bowlers.json");
        doc && FieldOr(*doc, "bowlers", kNone).is_array()) {
        shopBowlers.clear();
        for (const json& e : (*doc)["bowlers"]) {
            CheckEntry(e, "bowlers.json", shopBowlers.size());
            ShopBowlerModel b;
            b.bowlerName = Get<std::string>(e, "bowlerName", "Ball");
            b.model = Get<std::string>(e, "model", "smooth");
            b.bowlerModel = "ball_" + b.model;
            b.shopModel = b.bowlerModel;
            b.color = Get<Color>(e, "color", Color::FromHex(0x404040));
            b.sortingOrder = Get<int>(e, "sortingOrder", 0);
            b.defaultPurchased = Get<bool>(e, "defaultPurchased", false);
            b.levelUnlock = Get<int>(e, "levelUnlock", -1);
            b.gatchaPoolAmount = Get<int>(e, "gatchaPoolAmount", 1);
            b.defaultBowlerPriceCoins = Get<int>(e, "priceCoins", 0);
            b.defaultBowlerPriceAds = Get<int>(e, "priceAds", 0);
            shopBowlers.push_back(b);
        }
    } else {
        if (doc) Log::Warning(Str("Catalogue file ", dir, "bowlers.json has no \"bowlers\" list"));
        ok = false;
    }
    if (auto doc = json_reader::ReadObjectFile(dir + "flags.json");
        doc && FieldOr(*doc, "flags", kNone).is_array()) {
        shopFlags.clear();
        for (const json& e : (*doc)["flags"]) {
            CheckEntry(e, "flags.json", shopFlags.size());
            ShopFlagModel f;
            f.flagName = Get<std::string>(e, "flagName", "Flag");
            f.flagModel = "flag_" + std::to_string(shopFlags.size());
            f.pattern = Get<std::string>(e, "pattern", "horizontal");
            f.emblem = Get<std::string>(e, "emblem", "");
            static const json kNoColors;
            if (const json& colors = FieldOr(e, "colors", kNoColors); colors.is_array())
                for (const json& c : colors) {
                    f.colors.push_back(Color{});
                    if (!json_reader::ReadValue(c, f.colors.back()))
                        Log::Warning(
                            Str("Catalogue colour not of the form #RRGGBB in flags.json: ", c.dump()));
                }
            f.defaultPurchased = Get<bool>(e, "defaultPurchased", false);
            f.gatchaPoolAmount = Get<int>(e, "gatchaPoolAmount", 5);
            shopFlags.push_back(f);
        }
    } else {
        if (doc) Log::Warning(Str("Catalogue file ", dir, "flags.json has no \"flags\" list"));
        ok = false;
    }
    if (auto doc = json_reader::ReadObjectFile(dir + "avatars.json");
        doc && FieldOr(*doc, "avatars", kNone).is_array()) {
        shopAvatars.clear();
        for (const json& e : (*doc)["avatars"]) {
            CheckEntry(e, "avatars.json", shopAvatars.size());
            ShopAvatarModel a;
            a.sprite = Get<std::string>(e, "sprite", "avatar");
            a.emblem = Get<std::string>(e, "emblem", "");
            a.color = Get<Color>(e, "color", Color::FromHex(0x808080));
            a.defaultPurchased = Get<bool>(e, "defaultPurchased", false);
            a.gatchaPoolAmount = Get<int>(e, "gatchaPoolAmount", 10);
            shopAvatars.push_back(a);
        }
    } else {
        if (doc) Log::Warning(Str("Catalogue file ", dir, "avatars.json has no \"avatars\" list"));
        ok = false;
    }
    return ok;
}

}  // namespace td
