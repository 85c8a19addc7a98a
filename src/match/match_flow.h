#pragma once
// MatchFlow: the steps the match screens carry out (menu play, powerup offer, HUD clock, revive offer,
// result lists, coin overlay, leave-match panel, win-streak dialogs), as plain operations. The window
// code only draws the open dialogs and calls these; headless runs call them directly.
#include <optional>
#include <string>
#include <vector>

#include "match/match_dialogs.h"
#include "platform/engine.h"
#include "vehicles/control_mode.h"
#include "vehicles/powerup.h"

namespace td {

// How a match ended: the clock ran out, every rival was down, or the player's car was destroyed for good.
enum class EndReason { None = -1, Time = 0, LastCar = 1, PlayerDestroyed = 2 };
const char* EndReasonName(EndReason reason);

class MatchFlow : public SingletonComponent<MatchFlow> {
  public:
    // Scene settings.
    float screenDelay = 1.f;       // the HUD's time-over text before the victory list
    float reviveOfferDelay = 2.f;  // the revive offer opens this long after the death
    float reviveMaxTime = 5.f;     // seconds to decide on a revive
    float reviveCountdown = 3.f;   // "3", "2", "1", "GO!!!" before play resumes
    int coinsPerPlace = 5;
    int coinsMultiplier = 4;
    float playLockTime = 1.f;  // the play button stays disabled after the menu opens

    // The screen's record of the open dialogs (its panel stack); bound by the screen.
    static inline MatchDialogs* panels = nullptr;

    // Run-time state.
    bool menuOpen = true;
    bool hudOpen = false;
    EndReason endReason = EndReason::None;
    bool coinOverlayWon = false;
    int coinOverlayPlace = 0;
    bool coinsMultiplied = false;
    int lastBankedCoins = 0;
    float reviveTime = 0.f;
    bool reviveTimerRunning = false;
    // A revive video is on screen: the offer neither counts down nor closes until its answer arrives.
    bool reviveAdRunning = false;
    // Set by the play action when this is the first match in the player's control mode: the screen
    // shows that mode's tutorial hand.
    bool tutorialDue = false;
    ControlMode tutorialMode = ControlMode::Tap;
    bool levelResetWatched = false;
    float playLockUntil = 0.f;
    // Messages the centre-screen strip would show, newest last (kept short).
    std::vector<std::string> messages;

    bool IsOpen(Dialog d) const;
    // The open dialog drawn on top.
    std::optional<Dialog> Top() const;
    // The player's control mode: the input controller's, else the stored setting.
    static ControlMode CurrentControlMode();
    static const char* ControlModeName(ControlMode mode);
    // What the screen says when a match ends for this reason.
    static const char* EndText(EndReason reason);

    // Main menu.
    bool CanPlay() const;
    // The play action; false when it is refused (menu not open, a match referenced, play locked).
    bool PressPlay();
    // Powerup offer.
    void ChoosePowerup(PowerupType type);
    void DeclinePowerupOffer();
    // Back during a match, and the leave-match panel.
    void PressBack();
    void BackToGame();
    void BackToMenu();

    // The player's car was destroyed while Playing or Idle.
    void OnPlayerDeath();
    // Whether the revive offer can be taken now.
    bool ReviveOffered() const;
    bool AcceptRevive();
    void DeclineRevive();

    // Closes the victory or defeat list and opens the coin overlay.
    void CloseResults();
    // The match's coins × coinsMultiplier (once per overlay; a rewarded video, not in the Varnex edition).
    bool MultiplyCoins();
    void afterMultiplyCoinsAd(bool result);
    // Banks the match's coins and closes the overlay.
    void ClaimCoins();
    // Closes the overlay: back to the menu, after-match step, menu scene.
    void CloseCoinOverlay();

    // Win-streak dialogs.
    void ConfirmLevelUp();
    bool KeepStreak();
    void AfterNoResetAd(bool result);
    void DeclineKeepStreak();
    // What the back key does on the dialog: the leave-match panel resumes (only closes while dead),
    // the others decline, close, claim or confirm; any other dialog (daily reward, rate-us) closes.
    void Back(Dialog d);
    // Back on the dialog on top.
    void CloseTopDialog();
    // A dialog that goes away while open (its scene is unloaded) is answered as its back key would:
    // the level-up is granted, the win streak is not kept.
    void OnDialogDestroyed(Dialog d);

    // Clock: one frame of the HUD's step while Playing.
    void TickClock(float dt);
    void EndMatch(EndReason reason);

    void OpenDialog(Dialog d);
    void CloseDialog(Dialog d);
    void ShowMessage(const std::string& text);

    void Awake() override;
    void Update() override;

  private:
    void OpenCoinOverlay(bool won);
    void FinishCoinOverlay(bool won, int place, int coins, bool breakGame);
    void CloseRevive();
    Routine VictoryAfterDelay();
    Routine ReviveOfferAfterDelay();
    Routine ResumeAfterCountdown();
    long matchSerial_ = 0;
};

}  // namespace td
