/*
 * Turns a timer, videos, coins and grants into keys, and keys into prizes. AdsForTalon drives the
 * key side: 0 means a free key waits, and a positive value is the number of videos the next key
 * needs. LoadAdChest moves it off 0 and starts the cooldown; InactiveUpdate puts it back once the
 * cooldown ends. On the chest side TryOpen spends a key and settles the prize, Update counts the
 * opening time until the result shows, and Claim credits coins and clears the result. Counts and
 * the cooldown start live in Data, the opening's state in memory.
 */
#include "economy/gatcha_controller.h"

#include <cmath>
#include <cstdio>

#include "economy/ads_manager.h"
#include "economy/level_reward_manager.h"
#include "economy/player_wallet.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/match_events.h"
#include "foundation/remote_config.h"
#include "presentation/audio_manager.h"

namespace td {

namespace {
constexpr int kLadder[] = {1, 2, 3, 5};

// Steps 1 to 2, 2 to 3 and 3 to 5. The loop stops before the last entry, so 5 and values off the
// ladder give 5.
int NextOnLadder(int current) {
    for (size_t i = 0; i + 1 < std::size(kLadder); ++i)
        if (kLadder[i] == current) return kLadder[i + 1];
    return 5;
}

}  // namespace

DateTime GatchaController::Now() {
    return now ? now() : std::chrono::system_clock::now();
}

void GatchaController::Awake() {
    RegisterInstance();
    // Keys a level reward grants land here.
    LevelRewardManager::addTalons = [](int count) {
        if (GatchaController* g = GatchaController::Instance) g->AddKeys(count);
    };
}

DateTime GatchaController::LastGatchaDate() const {
    return Data::GetDateTime("gatchaDate", Data::MinDateTime());
}

void GatchaController::SetLastGatchaDate(DateTime t) {
    Data::SetDateTime("gatchaDate", t);
}

float GatchaController::CooldownHours() {
    return RemoteConfig::chestCooldown.exists() ? RemoteConfig::chestCooldown->Value() : 4.f;
}

namespace {
// Seconds until start + cooldown (negative once it has passed); "never" stays far in the past.
double SecondsLeft(DateTime start, DateTime now) {
    // A cooldown that never started counts as over, without doing arithmetic on the minimum date.
    if (start <= Data::MinDateTime()) return -1.0;
    const double cooldown = static_cast<double>(GatchaController::CooldownHours()) * 3600.0;
    // With a 4 hour cooldown begun 1 hour ago this is 14400 - 3600 = 10800.
    return cooldown - std::chrono::duration<double>(now - start).count();
}
}  // namespace

bool GatchaController::TimerRunning() const {
    return SecondsLeft(LastGatchaDate(), Now()) > 0.0;
}

std::string GatchaController::FormatRemaining(double seconds) {
    const long long whole = std::max(0LL, static_cast<long long>(seconds));
    char buf[32];
    // 11265 seconds gives 3:07:45; 90000 seconds, which is 25 hours, gives 1:00:00. Negative input
    // was raised to 0 above.
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", (whole / 3600) % 24, (whole / 60) % 60, whole % 60);
    return buf;
}

std::string GatchaController::TimerText() const {
    const double left = SecondsLeft(LastGatchaDate(), Now());
    return left > 0.0 ? FormatRemaining(left) : "OPEN NOW";
}

std::string GatchaController::KeyButtonText() const {
    if (AdsForTalon() <= 0) return "FREE";
    if (VarnexManager::IsOn())
        return std::to_string(VarnexManager::Instance ? VarnexManager::Instance->gatchaCost : 300);
    return std::to_string(GatchaAds()) + "/" + std::to_string(AdsForTalon());
}

void GatchaController::InactiveUpdate() {
    // The first test stops the reset from repeating every frame while a free key waits. Videos
    // already counted toward the next key are dropped.
    if (AdsForTalon() > 0 && SecondsLeft(LastGatchaDate(), Now()) < 0.0) {
        SetLastGatchaDate(Now());
        Data::Set("GatchaAds", 0);
        Data::Set("AdsForTalon", 0);
    }
}

void GatchaController::LoadAdChest() {
    if (AdsForTalon() == 0) {
        Data::Set("AdsForTalon", 1);
        SetLastGatchaDate(Now());
        AddKeys(1);
        return;
    }
    // A purchase leaves AdsForTalon and the cooldown alone, so keys can be bought at the same
    // price until the timer puts a free one back.
    if (VarnexManager::IsOn()) {
        PlayerWallet* wallet = PlayerWallet::Current();
        const int cost = VarnexManager::Instance ? VarnexManager::Instance->gatchaCost : 300;
        if (!wallet || wallet->Coins() < cost) return;
        wallet->TakeCoins(cost);
        AddKeys(1);
        return;
    }
    if (!RewardedVideo::Available()) {
        if (PlayerWallet* wallet = PlayerWallet::Current())
            wallet->Notice("No available ads!\nTry later!", 1.5f);
        return;
    }
    // The callback finds the controller when the video ends instead of capturing this one, which
    // may be gone by then.
    RewardedVideo::Show("gatcha", [](bool result) {
        if (GatchaController* g = GatchaController::Instance) g->afterGatchaAd(result);
    });
}

void GatchaController::afterGatchaAd(bool result) {
    if (!result) return;
    const int watched = GatchaAds() + 1;
    Data::Set("GatchaAds", static_cast<int32_t>(watched));
    // With AdsForTalon at 3, the third video gives one key, clears the count and sets the next
    // goal to 5.
    if (watched == AdsForTalon()) {
        const int ladder = AdsForTalon();
        // At the top of the ladder every set of five videos gives two keys.
        AddKeys(ladder == 5 ? 2 : 1);
        Data::Set("GatchaAds", 0);
        Data::Set("AdsForTalon", static_cast<int32_t>(NextOnLadder(ladder)));
    }
    AdsManager::Report("gatcha");
}

std::vector<GatchaPoolItem> GatchaController::BuildPool() const {
    using Kind = GatchaPoolItem::Kind;
    std::vector<GatchaPoolItem> pool;
    // An entry's weight in the draw is its number of copies; a count of 0 or less adds none.
    auto add = [&pool](GatchaPoolItem item, int count) {
        for (int i = 0; i < count; ++i)
            pool.push_back(item);
    };
    // TryOpen raises GatchaRolls before building the pool, so the small coin prizes join from the
    // third opening on.
    if (GatchaRolls() > 2) {
        add({Kind::Coins, 100, -1}, 40);
        add({Kind::Coins, 250, -1}, 40);
    }
    // These ten entries are added unconditionally, which keeps the pool from being empty when
    // TryOpen draws an index.
    add({Kind::Coins, 500, -1}, 10);
    if (const ShopManager* shop = ShopManager::Instance) {
        for (const ShopAvatarModel& a : shop->shopAvatars)
            if (!a.IsAvalible()) add({Kind::Avatar, 0, a.avatarId()}, a.gatchaPoolAmount);
        for (const ShopFlagModel& f : shop->shopFlags)
            if (!f.IsAvalible()) add({Kind::Flag, 0, f.flagId()}, f.gatchaPoolAmount);
        for (const ShopCarModel& c : shop->shopCars)
            if (!c.IsAvalible()) add({Kind::Car, 0, c.carId()}, c.gatchaPoolAmount);
        for (const ShopBowlerModel& b : shop->shopBowlers)
            if (!b.IsAvalible()) add({Kind::Bowler, 0, b.bowlerId()}, b.gatchaPoolAmount);
    }
    return pool;
}

bool GatchaController::TryOpen() {
    if (isOpening || GatchaTalons() <= 0) return false;
    SetGatchaTalons(GatchaTalons() - 1);
    Data::Set("GatchaRolls", static_cast<int32_t>(GatchaRolls() + 1));
    isOpening = true;
    isChestOpen = true;
    resultShown = false;
    openElapsed = 0.f;
    openedUsingAds = false;
    // GiveReward leaves wonItem alone for coins, so an earlier item has to be cleared here.
    wonItem.reset();
    AudioManager::PlaySfx(nullptr, "chestOpen", true);
    const std::vector<GatchaPoolItem> pool = BuildPool();
    GiveReward(pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size())))]);
    if (onOpeningStarted) onOpeningStarted();
    return true;
}

void GatchaController::GiveReward(const GatchaPoolItem& item) {
    using Kind = GatchaPoolItem::Kind;
    if (item.kind == Kind::Coins) {
        coinsToAdd = item.amount;
        return;
    }
    // Items are owned from the moment the chest opens; only coins wait for the claim.
    coinsToAdd = 0;
    wonItem = item;
    if (ShopManager* shop = ShopManager::Instance)
        shop->UnlockItem(item.kind, item.id, ContentUnlockSource::Gatcha);
}

void GatchaController::AdvanceOpening(float seconds) {
    if (!isOpening) return;
    openElapsed += seconds;
    // ShowResult clears isOpening, so later calls return early and the result is shown once per
    // opening.
    if (openElapsed >= delayedOpenTime) ShowResult();
}

void GatchaController::ShowResult() {
    isOpening = false;
    resultShown = true;
    AudioManager::PlaySfx(nullptr, "chestOpen", true);
    if (onResultShown) onResultShown();
}

void GatchaController::Claim() {
    if (wonItem) AudioManager::PlaySfx(nullptr, "skinChoose", true);
    if (coinsToAdd > 0) AudioManager::PlaySfx(nullptr, "coinsCountingStart", true);
    // A claim during the opening (the panel closed) ends it: the result is never shown afterwards.
    isOpening = false;
    openElapsed = 0.f;
    resultShown = false;
    if (!openedUsingAds && isChestOpen) isChestOpen = false;
    if (coinsToAdd > 0) {
        const int coins = coinsToAdd;
        // Zeroed before the credit, so a repeated Claim finds nothing left to pay.
        coinsToAdd = 0;
        if (PlayerWallet* wallet = PlayerWallet::Current()) wallet->AddFinalCoins(coins, "chest");
    }
    wonItem.reset();
}

void GatchaController::Update() {
    AdvanceOpening(Time::unscaledDeltaTime());
    InactiveUpdate();
}

}  // namespace td
