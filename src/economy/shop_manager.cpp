/*
 * Turns the shop's JSON lists into entries that answer for their own ownership, progress and
 * price. An entry stores no id: it finds its position by its address in the ShopManager list, and
 * that position builds the key under which Data keeps its state. So the lists must be loaded
 * before an entry is asked, and entries must be used in place, not copied. Prices are worked out
 * on each call from the catalogue, the remote factors and the edition switch.
 */
#include "economy/shop_manager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "economy/varnex_manager.h"
#include "foundation/data.h"
#include "foundation/remote_values.h"
#include "platform/json_reader.h"
#include "services/events_manager.h"

namespace td {

// In a pair the second name is the member. shopModel is not listed because LoadCatalogue fills it
// from carModel.
TD_JSON_FIELDS(ShopCarModel, carName, (model, carModel), color, defaultPurchased, isPerkCar, levelUnlock,
               initialPowerupIndex, sortingOrder, gatchaPoolAmount, (priceCoins, defaultCarPriceCoins),
               (priceAds, defaultCarPriceAds), effectDelta, effectScale)
TD_JSON_FIELDS(ShopBowlerModel, bowlerName, model, color, sortingOrder, defaultPurchased, levelUnlock,
               gatchaPoolAmount, (priceCoins, defaultBowlerPriceCoins), (priceAds, defaultBowlerPriceAds))
TD_JSON_FIELDS(ShopFlagModel, flagName, pattern, emblem, defaultPurchased, gatchaPoolAmount)
TD_JSON_FIELDS(ShopAvatarModel, sprite, emblem, color, defaultPurchased, gatchaPoolAmount)

namespace {
// Without an instance the lookups see empty lists, so ItemId gives -1 instead of following a null
// pointer.
const ShopManager& Shop() {
    static const ShopManager empty;
    return ShopManager::Instance ? *ShopManager::Instance : empty;
}

template <typename Entry>
const std::vector<Entry>& ListOf(const ShopManager& shop) {
    if constexpr (std::is_same_v<Entry, ShopCarModel>)
        return shop.shopCars;
    else if constexpr (std::is_same_v<Entry, ShopBowlerModel>)
        return shop.shopBowlers;
    else if constexpr (std::is_same_v<Entry, ShopFlagModel>)
        return shop.shopFlags;
    else
        return shop.shopAvatars;
}

// How cars and balls are priced: the remote factors (named in the log line of a refused one), the
// fixed video count, and the catalogue's own prices.
template <typename Entry>
struct Pricing {
    const char* coinKey;
    float (*coinFactor)();
    const char* adKey;
    float (*adFactor)();
    int (*greedyAds)();
    int Entry::*coins;
    int Entry::*ads;
};

// The braces fill Pricing in field order, so a new field must go at the same place in both
// branches. The member pointers let one body price both kinds.
template <typename Entry>
Pricing<Entry> PricingOf() {
    if constexpr (std::is_same_v<Entry, ShopCarModel>)
        return {"CarCoinPriceMultipler",   &RemoteValues::CarCoinPriceMultipler,
                "CarAdPriceMultipler",     &RemoteValues::CarAdPriceMultipler,
                &RemoteValues::CarAds,     &Entry::defaultCarPriceCoins,
                &Entry::defaultCarPriceAds};
    else
        return {"BowlerCoinPriceMultipler",   &RemoteValues::BowlerCoinPriceMultipler,
                "BowlerAdPriceMultipler",     &RemoteValues::BowlerAdPriceMultipler,
                &RemoteValues::BowlerAds,     &Entry::defaultBowlerPriceCoins,
                &Entry::defaultBowlerPriceAds};
}

// The car at position 3 gives "car_purchased@3"; changing a part of the key or moving an entry
// would detach what devices have already stored.
template <typename Entry>
std::string Key(const char* what, const ShopItem<Entry>& item) {
    return std::string(Entry::kStoreKind) + what + std::to_string(item.ItemId());
}

// floor(multiplier x base) in single precision. A remote multiplier that would make a price negative
// (a purchase that pays the player) or too large for a price is refused with one log line per value, and
// the base price stands.
int FloorPrice(const char* remoteKey, float multiplier, int base) {
    const float price = std::floor(multiplier * static_cast<float>(base));
    // The upper bound is 2^31, which a float holds exactly; the largest float below it,
    // 2147483520, still fits an int. NaN fails both tests and is refused too. A factor of 0.5 on
    // 25 gives 12.
    if (price >= 0.f && price < 2147483648.f) return static_cast<int>(price);
    static std::set<std::string> warned;
    if (warned.insert(remoteKey).second)
        Log::Warning(Str("Remote price factor \"", remoteKey, "\" = ", multiplier,
                         " gives no usable price; using the catalogue price"));
    return base;
}

// Sorted views for the garage (stable).
template <typename Entry, typename Less>
std::vector<const Entry*> Sorted(const std::vector<Entry>& list, Less less) {
    // The pointers lead into the catalogue list itself, so ItemId still works through them; they
    // go stale when LoadCatalogue replaces or grows that list.
    std::vector<const Entry*> out;
    for (const Entry& e : list)
        out.push_back(&e);
    std::stable_sort(out.begin(), out.end(), less);
    return out;
}
constexpr auto kBySortingOrder = [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; };

// Every not-owned entry of the list with a video price whose threshold is not above totalAds.
template <typename Entry>
void UnlockWithin(const std::vector<Entry>& list, int totalAds, void (*report)(int, ContentUnlockSource)) {
    for (size_t id = 0; id < list.size(); ++id) {
        const Entry& e = list[id];
        // The price test must stay: an entry with no video price could have a threshold of 0,
        // which a count of 0 already meets. Skipping owned entries keeps a repeated call from
        // reporting an unlock twice.
        if (e.PriceAds() != 0 && !e.IsAvalible() && e.AdThreshold() <= totalAds)
            UnlockEntry(list, static_cast<int>(id), ContentUnlockSource::Ads, report);
    }
}
}  // namespace

template <typename Entry>
int ShopItem<Entry>::ItemId() const {
    const auto& list = ListOf<Entry>(Shop());
    // Compares addresses, not contents: two equal entries keep separate ids, and a copy held
    // elsewhere gets -1.
    for (size_t i = 0; i < list.size(); ++i)
        if (&list[i] == this) return static_cast<int>(i);
    return -1;
}
template <typename Entry>
bool ShopItem<Entry>::IsAvalible() const {
    // A default entry is owned whatever is stored, so SetIsAvalible(false) cannot take it away.
    if (static_cast<const Entry&>(*this).defaultPurchased) return true;
    return Data::GetInt(Key("_purchased@", *this), 0) == 1;
}
template <typename Entry>
void ShopItem<Entry>::SetIsAvalible(bool owned) const {
    Data::Set(Key("_purchased@", *this), owned ? 1 : 0);
}
template <typename Entry>
bool ShopItem<Entry>::EverSeen() const {
    // Here the default only stands in for a missing value: a stored 0 makes even a default entry
    // unseen.
    const bool byDefault = static_cast<const Entry&>(*this).defaultPurchased;
    return Data::GetInt(Key("_equipped@", *this), byDefault ? 1 : 0) == 1;
}
template <typename Entry>
void ShopItem<Entry>::SetEverSeen(bool seen) const {
    Data::Set(Key("_equipped@", *this), seen ? 1 : 0);
}
template <typename Entry>
int ShopItem<Entry>::GreedyAds() const {
    return Data::GetInt(Key("_ads@", *this), 0);
}
template <typename Entry>
void ShopItem<Entry>::SetGreedyAds(int count) const {
    Data::Set(Key("_ads@", *this), static_cast<int32_t>(count));
}

template <typename Entry>
int PricedShopItem<Entry>::PriceCoins() const {
    const Pricing<Entry> p = PricingOf<Entry>();
    const Entry& e = static_cast<const Entry&>(*this);
    const int price = FloorPrice(p.coinKey, p.coinFactor(), e.*p.coins);
    // The catalogue's own video count is used because PriceAds is 0 in this edition. Coins 0 and 3
    // videos cost 300; with neither price the result stays 0.
    if (price == 0 && VarnexManager::IsOn()) return e.*p.ads * 100;
    return price;
}
template <typename Entry>
int PricedShopItem<Entry>::PriceAds() const {
    // A 0 here also makes UnlockWithin pass over the entry, so UnlockByTotalAds unlocks nothing in
    // this edition.
    if (VarnexManager::IsOn()) return 0;
    const Pricing<Entry> p = PricingOf<Entry>();
    return FloorPrice(p.adKey, p.adFactor(), static_cast<const Entry&>(*this).*p.ads);
}
template <typename Entry>
int PricedShopItem<Entry>::GreedyAdAmount() {
    return PricingOf<Entry>().greedyAds();
}
template <typename Entry>
int PricedShopItem<Entry>::AdThreshold() const {
    // With a fixed count of 4, entries priced at 2 and 9 videos both unlock at 4; otherwise each
    // needs its own scaled price.
    return RemoteValues::ConstAdAmounts() == 1 ? GreedyAdAmount() : PriceAds();
}

// The member bodies live in this file, so other files rely on the kinds instantiated here. A
// priced kind needs both lines, since instantiating PricedShopItem leaves out the members of its
// ShopItem base.
template struct ShopItem<ShopCarModel>;
template struct ShopItem<ShopBowlerModel>;
template struct ShopItem<ShopFlagModel>;
template struct ShopItem<ShopAvatarModel>;
template struct PricedShopItem<ShopCarModel>;
template struct PricedShopItem<ShopBowlerModel>;

// Hides the ShopItem version rather than overriding it: a call through a ShopItem reference would
// miss the perk rule. UnlockWithin calls it on the concrete type, so it skips perk cars while they
// count as owned.
bool ShopCarModel::IsAvalible() const {
    if (isPerkCar && !VarnexManager::IsOn()) return true;
    return ShopItem::IsAvalible();
}

std::vector<const ShopCarModel*> ShopManager::PurchasableCars() const {
    return Sorted(shopCars, kBySortingOrder);
}
std::vector<const ShopBowlerModel*> ShopManager::PurchasableBowlers() const {
    return Sorted(shopBowlers, kBySortingOrder);
}
std::vector<const ShopFlagModel*> ShopManager::PurchasableFlags() const {
    return Sorted(shopFlags, [](auto* a, auto* b) { return a->flagName < b->flagName; });
}

void ShopManager::UnlockByTotalAds(int totalAds) const {
    UnlockWithin(shopCars, totalAds, &Analytics::EventsManager::CarUnlock);
    UnlockWithin(shopBowlers, totalAds, &Analytics::EventsManager::BowlerUnlock);
}

bool ShopManager::UnlockItem(RewardKind kind, int id, ContentUnlockSource source) const {
    using Analytics::EventsManager;
    switch (kind) {
        case RewardKind::Car:
            return UnlockEntry(shopCars, id, source, &EventsManager::CarUnlock);
        case RewardKind::Bowler:
            return UnlockEntry(shopBowlers, id, source, &EventsManager::BowlerUnlock);
        case RewardKind::Avatar:
            return UnlockEntry(shopAvatars, id, source, &EventsManager::AvatarUnlock);
        case RewardKind::Flag:
            return UnlockEntry(shopFlags, id, source, &EventsManager::FlagUnlock);
        case RewardKind::Coins:
        case RewardKind::Keys:
        case RewardKind::Map:
            break;
    }
    return false;
}

void ShopManager::Awake() {
    RegisterInstance();
    // Created before anything reads a price; the default is not stored, so the first remote value
    // the service sends can still take its place.
    carAds = std::make_unique<RemoteConfigInt>("CarAds");
    bowlerAds = std::make_unique<RemoteConfigInt>("BowlerAds");
}

// Fills only a local result and touches no list of the manager. The entries get usable ids only
// once LoadCatalogue has moved them into the shop.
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
    // Uses &= rather than && so that the balls are read even when the cars failed.
    ok &= json_reader::ReadListFile(dir + "bowlers.json", "bowlers", shopBowlers,
                                    [](ShopBowlerModel& b, size_t, const auto&) {
                                        b.bowlerModel = "ball_" + b.model;
                                        b.shopModel = b.bowlerModel;
                                    });
    PictureEntries read = readAhead ? std::move(*readAhead) : ReadPictureEntries(dataDir);
    // Each list is replaced only if its own file was read, so one damaged file costs neither the
    // other list nor what was loaded before.
    if (read.flagsRead) shopFlags = std::move(read.flags);
    if (read.avatarsRead) shopAvatars = std::move(read.avatars);
    return ok && read.flagsRead && read.avatarsRead;
}

}  // namespace td
