#pragma once
// The panels from the end of a match back to the menu: the revive offer (GameOverTimerScreen), the
// result lists (GameOverScreen, GameWonScreen, one PlayerStatView per row), the coins overlay
// (CoinsOverlayScreen) and the two after-match dialogs (LevelUpDialog, LevelResetDialog). The match
// flow decides what is open; these show it and hand the player's taps back to it.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "ui/animate_ui.h"
#include "ui/item_preview.h"

namespace td {

class CircularProgressBar;
class MatchPlayer;
class SfxCoinsFade;

class GameOverTimerScreen : public AnimateUI {
  public:
    Ref<Label> killDisplay;
    Ref<Label> varnexPriceDisplay;
    Ref<Label> secondsText;
    Ref<CircularProgressBar> timeLeft;
    Ref<GameObject> reviveButton;
    Ref<Label> destroyedBy;  // "Destroyed by …"
    float maxTime = 5.f;

    void OpenUI() override;
    void Update() override;
    // The revive button: coins in the Varnex edition, a rewarded video otherwise.
    void WatchAdvertisement();
    void OnBack() override;
};

class PlayerStatView : public Component {
  public:
    Ref<Image> img;
    Ref<Label> playerName, playerKills;
    Ref<Image> playerAvatarPlace;
    Ref<GameObject> wasDead;
    Color playerSprite{1.f, 0.86f, 0.35f, 1.f};
    Color enemySprite{0.16f, 0.22f, 0.33f, 1.f};
    bool isPlayerRow = false;

    void Load(const MatchPlayer& player, int position, const std::string& name, int kills, bool isPlayer);
};

// The list of a finished match; the won list adds the player's place.
class ResultListScreen : public AnimateUI {
  public:
    Ref<Label> playerKills;
    Ref<RectTransform> listContainer;
    Ref<ScrollView> scroll2;
    Ref<Label> destroyedBy;  // the defeat list says what destroyed the player
    std::vector<Ref<GameObject>> listObjects;
    // A copy of the player's row pinned to the bottom of the view while the row itself is scrolled
    // out of it, so the player always finds their place.
    Ref<GameObject> pinnedRow;
    // Builds one row (a PlayerStatView) under the container.
    std::function<PlayerStatView*(Transform* parent)> makeRow;

    void OpenUI() override;
    void Update() override;
    void OnBack() override;
    virtual void LoadList();
    // "Destroyed by …" for the player's car, or empty when nothing is known.
    static std::string DestroyedByText();

  protected:
    virtual void OnRow(int /*position*/, bool /*isPlayer*/) {}
};

class GameOverScreen : public ResultListScreen {};

class GameWonScreen : public ResultListScreen {
  public:
    Ref<Label> placeText;
    std::string lastText;
    int reason = 0;

    // "1st", "2nd", "3rd", then "4th", "5th", … for 0-based places.
    static std::string NumToPlace(int i);
    void LoadList() override;

  protected:
    void OnRow(int position, bool isPlayer) override;
};

class CoinsOverlayScreen : public AnimateUI {
  public:
    static constexpr float coinsSpeed = 300.f;  // coins per second
    bool isWinOverlay = false;
    Ref<Label> coinsText, killsText, resultText;
    Ref<GameObject> adsButton;
    Ref<RectTransform> claimButton;
    Ref<GameWonScreen> wonScreen;  // for the place text of the winner's overlay
    int displayedCoins = 0;
    int place = 0;
    Ref<SfxCoinsFade> sfxCoinsFade;

    int coins() const;
    // The multiply button is a rewarded video: shown only while one can be shown (never in the
    // Varnex edition), and greyed once earned.
    bool MultiplyOffered() const;
    void OpenUI() override;
    void Update() override;
    void OnBack() override { Claim(); }
    // Banks the match's coins and closes; a second tap while the overlay closes does nothing.
    void Claim();
    void MultiplyCoins();
    bool claimed() const { return claimed_; }
    bool counting() const { return counting_; }

  private:
    void EnsureCountingSound();
    void StopCountingSound();
    void ShowMultiplyOffer();
    float carry_ = 0.f;  // the fraction of a coin not shown yet
    float claimX_ = 0.f;
    bool claimed_ = false;
    bool counting_ = false;
};

class LevelUpDialog : public AnimateUI {
  public:
    Ref<Label> level, amount;
    // What the level gives: its picture, or a car's or ball's live model.
    Ref<Image> prizeImage;
    Ref<ItemPreview> prizeModel;

    void OpenUI() override;
    void ClaimLevel();
    void OnBack() override { ClaimLevel(); }
    // Removed while open, it still grants the level.
    void OnDestroy() override;
};

class LevelResetDialog : public AnimateUI {
  public:
    Ref<Label> priceText;
    Ref<GameObject> keepButton;
    Ref<RectTransform> declineButton;

    // Coins in the Varnex edition; a video otherwise, offered only while one can be shown.
    bool KeepOffered() const;
    void OpenUI() override;
    void Update() override;
    void TryVideo();
    void OnBack() override;
    // Removed while open, it declines.
    void OnDestroy() override;

  private:
    float declineX_ = 0.f;
};

}  // namespace td
