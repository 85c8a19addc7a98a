#pragma once
// The hub between matches (MainMenuScreen), the arena selector (ArenaSelectorScreen) and the powerup
// shop (PowerupShopScreen).
#include <string>

#include "platform/ui.h"
#include "ui/animate_ui.h"
#include "ui/panel_instance.h"
#include "vehicles/powerup.h"

namespace td {

struct Map;

class MainMenuScreen : public PanelInstance<MainMenuScreen, AnimateUI> {
  public:
    Ref<Label> nickNameMenu, coinsAmount, levelText, globalKills, streakText;
    Ref<Button> playBtn;
    Ref<Label> boostLabel;
    // Shown while the game manager offers the boost or one runs.
    Ref<GameObject> boostButton;
    // Level-gated buttons (chest from level 2, powerups from level 3), the garage's new-item badge,
    // the chest button's timer, the player's avatar and the coin counter.
    Ref<GameObject> chestButton, powerupButton, garageBadge;
    Ref<Label> chestTimer;
    Ref<Image> playerAvatar;
    // When a match started: the time from the tap to the match's first frame is logged.
    double playPressedAt = -1.0;

    // The play button: starts a match (and the first match's tutorial for the control mode).
    void Play();
    // The coin booster: double coins for a while, bought with coins (or a video in the standard edition).
    void Boost();
    // Back with nothing stacked over the menu offers to quit.
    void OnBack() override;
    void Update() override;
};

class ArenaSelectorScreen : public AnimateUI {
  public:
    Ref<Label> unlockOn, price, nameDisplay;
    Ref<Image> arenaPreview;
    Ref<GameObject> levelChooseButton, padlock, buyButton, prevButton, nextButton, selectedImg;
    int currentArena = 0;
    int lastClosedId = 0;

    int ArenaCount() const;
    bool HasNext() const { return currentArena < ArenaCount() - 1; }
    const Map* Current() const;
    void OpenUI() override;
    void Render();
    void Next();
    void Prev();
    void SelectCurrent();
    // Buys the shown arena for coins; an arena without a coin price (−1) is never sold.
    bool PurchaseCoins();
    void OnDisable() override { lastClosedId = currentArena; }
    void Restore();
};

class PowerupShopScreen : public AnimateUI {
  public:
    Ref<Label> buySawTMP, buyAdSawTMP, buyGunTMP, buyAdGunTMP, buyShieldTMP, buyAdShieldTMP;
    Ref<Label> sawCount, gunCount, shieldCount;
    int varnexSinglePrice = 200;
    int varnexMultipleQuantity = 3;

    static int PowerupCoinsPrice();
    static int PowerupAdQuantity();
    // Three for the price of two, with the defaults.
    static int MultiplePrice();
    void OpenUI() override;
    void actualizePrices();
    bool TryBuyCoin(PowerupType type);
    bool TryBuyAd(PowerupType type);
    void Update() override;
};

}  // namespace td
