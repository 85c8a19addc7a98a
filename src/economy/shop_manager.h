#pragma once
// The shop catalogue: cars, balls, flags and avatars. An entry's id is its position in its list; lists
// only ever grow, since ids are stored. Ownership is always asked through IsAvalible.
#include <memory>
#include <string>
#include <vector>

#include "economy/reward_kind.h"
#include "foundation/remote_config.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace td {

enum class ContentUnlockSource { Coins = 0, Level = 1, Gatcha = 2, Ads = 3 };

// What the device keeps for a catalogue entry, under its kind (Entry::kStoreKind: "car", "bowler",
// "flag", "avatar") and its id: owned ("<kind>_purchased@<id>"), seen in the garage
// ("<kind>_equipped@<id>"; an entry owned from the start counts as seen) and the videos watched
// towards it ("<kind>_ads@<id>"). The id is the entry's position in the shop's list (-1 outside it).
template <typename Entry>
struct ShopItem {
    int ItemId() const;
    bool IsAvalible() const;
    void SetIsAvalible(bool owned) const;
    bool EverSeen() const;
    void SetEverSeen(bool seen) const;
    int GreedyAds() const;
    void SetGreedyAds(int count) const;
};

// Cars and balls also sell: for coins, the remote factor over the catalogue price (where the Varnex
// edition replaces videos, an entry sold only for videos costs 100 coins a video), and for videos (none
// in the Varnex edition).
template <typename Entry>
struct PricedShopItem : ShopItem<Entry> {
    int PriceCoins() const;
    int PriceAds() const;
    // Videos needed to unlock when PriceAds is not 0: the fixed count while "ConstAdAmounts" is 1.
    int AdThreshold() const;
    // The fixed video count of every ad-priced entry of the kind ("CarAds", "BowlerAds").
    static int GreedyAdAmount();
};

// The defaults below are what a catalogue entry gets for a field it leaves out.
struct ShopCarModel : PricedShopItem<ShopCarModel> {
    static constexpr const char* kStoreKind = "car";
    std::string shopModel;
    // Model name for the renderer ("buggy", "pickup", ...).
    std::string carModel = "buggy";
    Color color = Color::FromHex(0xcccccc);
    std::string carName = "Car";
    bool defaultPurchased = false;
    bool isPerkCar = false;
    int levelUnlock = -1;
    int initialPowerupIndex = 0;
    int sortingOrder = 0;
    int gatchaPoolAmount = 1;
    int defaultCarPriceCoins = 0;
    int defaultCarPriceAds = 0;
    Vector3 effectDelta{0.f};
    Vector3 effectScale{1.f};

    int carId() const { return ItemId(); }
    // A perk car is the player's outside the Varnex edition.
    bool IsAvalible() const;
    int CarPriceCoins() const { return PriceCoins(); }
    int CarPriceAds() const { return PriceAds(); }
};

struct ShopBowlerModel : PricedShopItem<ShopBowlerModel> {
    static constexpr const char* kStoreKind = "bowler";
    std::string shopModel;
    // Ball template name ("ball_spiked", ...).
    std::string bowlerModel;
    // Model name for the renderer ("spiked", ...).
    std::string model = "smooth";
    Color color = Color::FromHex(0x404040);
    std::string bowlerName = "Ball";
    int sortingOrder = 0;
    bool defaultPurchased = false;
    int levelUnlock = -1;
    int gatchaPoolAmount = 1;
    int defaultBowlerPriceCoins = 0;
    int defaultBowlerPriceAds = 0;

    int bowlerId() const { return ItemId(); }
    int BowlerPriceCoins() const { return PriceCoins(); }
    int BowlerPriceAds() const { return PriceAds(); }
};

struct ShopFlagModel : ShopItem<ShopFlagModel> {
    static constexpr const char* kStoreKind = "flag";
    // Picture name; the pattern colours below draw it.
    std::string flagModel;
    std::vector<Color> colors;
    // "horizontal", "vertical" or "diagonal" stripes.
    std::string pattern = "horizontal";
    std::string flagName = "Flag";
    // The emblem painted over the stripes, and the picture painted at start-up (null until then).
    std::string emblem;
    TexturePtr picture;
    bool defaultPurchased = false;
    int gatchaPoolAmount = 5;

    int flagId() const { return ItemId(); }
};

struct ShopAvatarModel : ShopItem<ShopAvatarModel> {
    static constexpr const char* kStoreKind = "avatar";
    std::string sprite = "avatar";
    Color color = Color::FromHex(0x808080);
    // The emblem of the badge, and the picture painted at start-up (null until then).
    std::string emblem;
    TexturePtr picture;
    bool defaultPurchased = false;
    int gatchaPoolAmount = 10;

    int avatarId() const { return ItemId(); }
};

// Makes entry `id` of a catalogue list owned and reports the unlock with its source through `report`
// (an EventsManager unlock event); false, changing nothing, for an id outside the list.
template <typename Entry>
bool UnlockEntry(const std::vector<Entry>& list, int id, ContentUnlockSource source,
                 void (*report)(int, ContentUnlockSource)) {
    if (id < 0 || static_cast<size_t>(id) >= list.size()) return false;
    list[static_cast<size_t>(id)].SetIsAvalible(true);
    report(id, source);
    return true;
}

class ShopManager : public SingletonComponent<ShopManager> {
  public:
    std::vector<ShopCarModel> shopCars;
    std::vector<ShopBowlerModel> shopBowlers;
    std::vector<ShopFlagModel> shopFlags;
    std::vector<ShopAvatarModel> shopAvatars;

    // Sorted views for the garage: cars and balls by sortingOrder, flags by name; stable.
    std::vector<const ShopCarModel*> PurchasableCars() const;
    std::vector<const ShopBowlerModel*> PurchasableBowlers() const;
    std::vector<const ShopFlagModel*> PurchasableFlags() const;

    // Global video counting: every not-owned car and ball with a video price whose threshold is not
    // above totalAds becomes owned, each unlock reported with the source Ads.
    void UnlockByTotalAds(int totalAds) const;
    // Makes entry `id` of the catalogue of `kind` (cars, balls, avatars or flags) owned and reports the
    // unlock with its source; false, changing nothing, for another kind or an id outside the list.
    bool UnlockItem(RewardKind kind, int id, ContentUnlockSource source) const;

    // The flags and avatars of the catalogue, read apart from the rest so that start-up can read them
    // (and paint their pictures) on a worker while the window opens.
    struct PictureEntries {
        std::vector<ShopFlagModel> flags;
        std::vector<ShopAvatarModel> avatars;
        bool flagsRead = false, avatarsRead = false;  // false: the file was missing or damaged (logged)
    };
    static PictureEntries ReadPictureEntries(const std::string& dataDir);

    // Loads the four lists from data/shop/{cars,bowlers,flags,avatars}.json; false (and a log line)
    // when a file is missing or damaged, leaving that list as it was. Flags and avatars read ahead
    // (ReadPictureEntries) are taken instead of reading their files again.
    bool LoadCatalogue(const std::string& dataDir, PictureEntries* readAhead = nullptr);

    // The fixed video counts "CarAds" and "BowlerAds": remote values kept on the device once the
    // service sent one, read through ShopCarModel/ShopBowlerModel::GreedyAdAmount.
    std::unique_ptr<RemoteConfigInt> carAds;
    std::unique_ptr<RemoteConfigInt> bowlerAds;

    void Awake() override;
};

}  // namespace td
