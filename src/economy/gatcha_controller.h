#pragma once
// The reward chest: keys from a free key that recharges on a timer, a short ladder of rewarded videos
// (coins in the Varnex edition), level rewards and the daily reward; a key opens a chest that yields
// coins or an item the player does not own yet. This holds the rules and the stored state; the chest
// panel shows them and forwards its buttons here.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/reward_kind.h"
#include "foundation/data.h"
#include "platform/engine.h"

namespace td {

// One entry of the chest's reward pool.
struct GatchaPoolItem {
    // Coins or a catalogue entry; never keys or an arena.
    using Kind = RewardKind;
    Kind kind = Kind::Coins;
    int amount = 0;  // coins
    int id = -1;     // catalogue id of an item

    bool operator==(const GatchaPoolItem&) const = default;
};

class GatchaController : public SingletonComponent<GatchaController> {
  public:
    float delayedOpenTime = 1.f;  // seconds from opening to the result

    // Run-time.
    int coinsToAdd = 0;  // the coin prize waiting to be collected
    bool isOpening = false;
    bool openedUsingAds = false;
    bool isChestOpen = false;
    float openElapsed = 0.f;  // real seconds since the opening started
    bool resultShown = false;
    bool panelOpen = false;  // the chest's panel is open
    // The item the last opening gave (no value for coins), shown with the result.
    std::optional<GatchaPoolItem> wonItem;

    // Stored state.
    int GatchaTalons() const { return Data::GetInt("GatchaTalons", 0); }
    void SetGatchaTalons(int keys) { Data::Set("GatchaTalons", static_cast<int32_t>(keys)); }
    int GatchaRolls() const { return Data::GetInt("GatchaRolls", 0); }
    int AdsForTalon() const { return Data::GetInt("AdsForTalon", 0); }
    int GatchaAds() const { return Data::GetInt("GatchaAds", 0); }
    // Start of the current cooldown; "never" when absent.
    DateTime LastGatchaDate() const;
    void SetLastGatchaDate(DateTime t);

    // "ChestCooldown" in hours (4 until the remote value exists).
    static float CooldownHours();
    // Whether the cooldown runs (start + cooldown is later than now), and its text: "3:07:45" or
    // "OPEN NOW".
    bool TimerRunning() const;
    std::string TimerText() const;
    // The key button's text: "FREE" while a free key waits, the coin price in the Varnex edition,
    // else videos watched / needed.
    std::string KeyButtonText() const;
    bool CanOpen() const { return !isOpening && GatchaTalons() > 0; }

    // The key button: takes the free key, or pays coins (Varnex), or earns toward the next key with a
    // rewarded video.
    void LoadAdChest();
    // The finished video of the key button.
    void afterGatchaAd(bool result);
    // Opens a chest with one key: false while a chest is opening or without a key.
    bool TryOpen();
    // Collects the result (and, during the opening, cancels it): the coins are credited once.
    void Claim();
    // The cooldown rule: when it runs out the ladder restarts and a free key waits.
    void InactiveUpdate();
    // The pool for the next opening, after GatchaRolls was raised.
    std::vector<GatchaPoolItem> BuildPool() const;

    // The panel's effects: the chest starts opening, the result is shown.
    std::function<void()> onOpeningStarted;
    std::function<void()> onResultShown;

    // The clock the cooldown follows; tests replace it.
    static inline DateTime (*now)() = nullptr;
    static DateTime Now();
    // The remaining time as hours:mm:ss, the hours without leading zeros and whole days dropped.
    static std::string FormatRemaining(double seconds);

    void Awake() override;
    void Update() override;
    // Advances the opening by real seconds; shows the result once delayedOpenTime has passed.
    void AdvanceOpening(float seconds);

  private:
    void GiveReward(const GatchaPoolItem& item);
    void ShowResult();
    void AddKeys(int count) { SetGatchaTalons(GatchaTalons() + count); }
};

}  // namespace td
