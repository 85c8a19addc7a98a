#pragma once
// GameManager: the profile (coins, level, streak, selections), the running match and the player's car,
// and the match lifecycle steps that do not belong to a screen (menu scene, after-match bookkeeping,
// powerup offer).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/player_wallet.h"
#include "foundation/data.h"
#include "match/game_state.h"
#include "match/match.h"
#include "platform/engine.h"
#include "presentation/sfx_coins_fade.h"
#include "vehicles/ai_car_driver.h"
#include "vehicles/powerup.h"

namespace td {

class CarBase;
class LoadedMapObject;
struct ShopAvatarModel;

class GameManager : public SingletonComponent<GameManager>, public PlayerWallet {
  public:
    // Profile.
    GameState state = GameState::Menu;
    int currentPoints = 0;
    int totalDisplayedPoints = 0;
    int totalPoints = 0;
    int currentPlayerLevel = 1;
    int currentPlayerExp = 0;
    int selectedCarModel = 0;
    int selectedFlag = 0;
    std::string selectedArena = "map01";
    int selectedBowler = 0;
    float boostActiveTime = 0.f;
    int coinsIncreasePerSecond = 20;
    float coinCounterCarry = 0.f;  // the part of a coin the displayed total has not moved yet

    // Match settings.
    std::unique_ptr<Match> currentMatch;
    Ref<CarBase> playerCar;
    std::vector<AISettings> aiSettings;
    float gameTime = 90.f;
    float timeLeft = 90.f;
    float respawnLockMult = 0.25f;
    int botsCount = 8;
    float damageDelayTime = 500.f;
    int chainModVal = 2;
    float notchOffset = -135.f;

    // What the menu shows, refreshed every frame for the window to draw: the level-gated buttons, the
    // coin counter panel and the coin boost.
    bool gatchaButtonOpen = false;
    bool powerupButtonOpen = false;
    bool coinCounterOpen = true;
    bool boostButtonOpen = false;
    std::string boostText;

    GameState gameState() const { return state; }
    Match* match() const { return currentMatch.get(); }

    // Properties kept only in the key-value store.
    std::string currentPlayerName() const;
    void SetCurrentPlayerName(const std::string& name);
    int currentPlayerAvatarId() const;
    const ShopAvatarModel* currentPlayerAvatar() const;
    int WinStreak() const;
    void SetWinStreak(int value);
    int GlobalKills() const;
    void SetGlobalKills(int value);
    DateTime nextBoostTime() const;
    void SetNextBoostTime(DateTime value);
    int MaxSC() const;
    int SpentSC() const;
    int playCount() const;
    void SetPlayCount(int value);

    int targetPlayerExp() const { return currentPlayerLevel * 25 + 35; }
    int WinStreakForLevel() const;
    bool IsCashBoosted() const { return boostActiveTime > 0.f; }

    void AddCoins(int points);
    void AddFinalCoins(int points, const std::string& source) override;
    void TakeCoins(int points) override;
    void AddXp(int exp);
    void LevelUp();
    void SetPlayerAvatar(int id);
    void ActivateBoost();
    void afterBoosterAd(bool result);
    // Told when a boost purchase is answered, so the boost offer can close.
    static inline std::function<void()> onBoostAnswered;
    void AssertSelectedAvalible();
    // Unlocks every arena whose minLevel is at most the current level.
    void CheckAvailableMaps();

    // Loads the profile from the key-value store (the start-up step).
    void LoadProfile();
    // Prepares the menu scene: terminates a referenced match, loads the selected arena, spawns and
    // renders the player's car, points the camera at it.
    void InitializeGame();
    // The end-of-match bookkeeping: win streak, level-up, events, daily reward, rate-us.
    void AfterMatch(bool won, int place, int coins);
    // The powerup offer at match start; true when it opened.
    bool ProposePowerup();
    // Spends one powerup of `type` from the stock on the player's car.
    void ActivatePowerup(PowerupType type);

    // Coin counter and boost display, once per frame.
    void HandleBoost(float unscaledDelta);
    void UpdateCoinCounter(float delta);
    // The remaining boost time as "m:ss".
    static std::string FormatBoostTime(float seconds);

    // The economy's view of the profile.
    int Coins() const override { return totalPoints; }
    int PlayerLevel() const override { return currentPlayerLevel; }
    bool UnlockArena(int id, ContentUnlockSource source) override;
    void Notice(const std::string& text, float seconds) override;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // The counting sound of the coin counter: "coinsCountingStart" once, then a loop until it shows the
    // balance.
    void StartCountingSound();
    void StopCountingSound();
    bool countingSound_ = false;
    Ref<SfxCoinsFade> countingFade_;

  public:
    // Called after an arena is placed, so the content can add what the match needs to it (the drop
    // spawner, the hazards below the ground).
    static inline std::function<void(LoadedMapObject& arena)> onArenaPlaced;
    // Shows a short notice (the screens install their notice panel); without it the notice is logged.
    static inline std::function<void(const std::string& text, float seconds)> onNotice;
};

}  // namespace td
