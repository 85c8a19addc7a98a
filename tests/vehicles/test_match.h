/*
 * Answers the questions vehicle code asks through GameLink from static fields, and writes rewards
 * and state changes back into them, so a test can set up a match and read the outcome without a
 * real one. One shared instance is bound by each VehicleWorld, which also calls Reset on both ends
 * of its life. A test that needs participants calls StartMatch, then AddRecord for each car, and
 * sets gameState to Playing before hits count.
 */
#pragma once
// The match as vehicle tests set it up: a small GameLink whose answers are plain fields the tests
// write, with participant records, catalogues and powerups of their own. Arena objects are told apart
// by name ("drop…", "prop…", "stunt…"). VehicleWorld binds it and resets it for every world.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/game_state.h"
#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

// The fields are shared by the whole test program. A new field also needs a line in Reset with the
// same starting value, or one test's setting would reach the next.
struct TestMatch : GameLink {
    static inline GameState gameState = GameState::Menu;
    static inline int currentPlayerLevel = 0;
    static inline int selectedCarModel = 0, selectedBowler = 0, selectedFlag = 0;
    static inline std::string selectedArena = "map01";
    // In milliseconds, unlike timeLeft, which is in seconds.
    static inline float damageDelayTime = 500.f;
    static inline int chainModVal = 2;
    static inline float timeLeft = 0.f, gameTime = 90.f, respawnLockMult = 0.25f;
    static inline Ref<CarBase> playerCar;
    static inline bool matchRunning = false;
    static inline std::vector<std::unique_ptr<MatchPlayer>> players;  // player first
    // Coins earned in play go to currentPoints and those from the developer shortcut to
    // totalPoints, so a test must check the one that fits.
    static inline int currentPoints = 0, totalPoints = 0, xp = 0, globalKills = 0;
    static inline int playerKillGold = 10, propKillGold = 3;
    static inline std::optional<float> zoneRadius;
    static inline float killTime = 5.f;
    static inline std::vector<ShopCarModel> cars;
    static inline std::vector<ShopBowlerModel> bowlers;
    static inline std::vector<ShopFlagModel> flags;
    static inline std::vector<Powerup> powerups;
    static inline Ref<CarBase> followTarget;
    static inline float propCoinChance = 0.3f;
    static inline int propRewardXp = 1;
    static inline float stuntTime = 1.f;

    // Made on first use and the same object on every call, so Bind and Unbind are given the same
    // address.
    static TestMatch& Instance() {
        static TestMatch link;
        return link;
    }
    static void Reset() {
        gameState = GameState::Menu;
        currentPlayerLevel = 0;
        selectedCarModel = selectedBowler = selectedFlag = 0;
        selectedArena = "map01";
        damageDelayTime = 500.f;
        chainModVal = 2;
        timeLeft = 0.f;
        gameTime = 90.f;
        respawnLockMult = 0.25f;
        playerCar.reset();
        matchRunning = false;
        // Destroys the records, so pointers returned by AddRecord must not be used after a Reset.
        players.clear();
        currentPoints = totalPoints = xp = globalKills = 0;
        playerKillGold = 10;
        propKillGold = 3;
        zoneRadius.reset();
        killTime = 5.f;
        cars.clear();
        bowlers.clear();
        flags.clear();
        powerups.clear();
        followTarget.reset();
        propCoinChance = 0.3f;
        propRewardXp = 1;
        stuntTime = 1.f;
    }
    static void StartMatch() {
        players.clear();
        matchRunning = true;
    }
    // Appends in call order, so the player has to be added before the bots. Each record has its
    // own allocation, and the returned pointer stays good while the list grows.
    static MatchPlayer* AddRecord(CarBase* car, bool isPlayer, const std::string& name) {
        auto p = std::make_unique<MatchPlayer>();
        p->car = car;
        p->isPlayer = isPlayer;
        p->isBot = !isPlayer;
        p->name = name;
        players.push_back(std::move(p));
        return players.back().get();
    }

    bool IsPlaying() const override { return gameState == GameState::Playing; }
    bool IsMenu() const override { return gameState == GameState::Menu; }
    int PlayerLevel() const override { return currentPlayerLevel; }
    void PlayerDied() override {
        // A death in the menu, or a second one when already dead, changes nothing.
        if (gameState == GameState::Playing || gameState == GameState::Idle) gameState = GameState::Dead;
    }
    int SelectedCarModel() const override { return selectedCarModel; }
    int SelectedBowler() const override { return selectedBowler; }
    int SelectedFlag() const override { return selectedFlag; }
    std::string SelectedArena() const override { return selectedArena; }
    float DamageDelayTime() const override { return damageDelayTime; }
    int ChainModVal() const override { return chainModVal; }
    float TimeLeft() const override { return timeLeft; }
    float GameTime() const override { return gameTime; }
    float RespawnLockMult() const override { return respawnLockMult; }
    CarBase* PlayerCar() const override { return playerCar.get(); }
    const std::vector<std::unique_ptr<MatchPlayer>>* Players() const override {
        // Null means that no match runs, which differs from a running match with an empty list.
        // AddRecord alone does not start one.
        return matchRunning ? &players : nullptr;
    }
    void AddCoins(int amount) override { currentPoints += amount; }
    void AddXp(int amount) override { xp += amount; }
    void AddGlobalKill() override { ++globalKills; }
    int PlayerKillGold() const override { return playerKillGold; }
    int PropKillGold() const override { return propKillGold; }
    std::optional<float> ZoneRadius() const override { return zoneRadius; }
    float ZoneKillTime() const override { return killTime; }
    const std::vector<ShopCarModel>& Cars() const override { return cars; }
    const std::vector<ShopBowlerModel>& Bowlers() const override { return bowlers; }
    const std::vector<ShopFlagModel>& Flags() const override { return flags; }
    // The pointers lead into the powerups vector, so they are good just until a test changes that
    // list.
    std::vector<const Powerup*> BasicPowerups() const override {
        std::vector<const Powerup*> out;
        for (const Powerup& p : powerups)
            if (p.isBasic) out.push_back(&p);
        return out;
    }
    bool IsDrop(GameObject* o) const override { return NamedLike(o, "drop"); }
    std::optional<float> PropCoinChance(GameObject* o) const override {
        // An empty result means "not a prop", while a value of 0 still marks one. Callers have to
        // test for presence and not for the number.
        if (NamedLike(o, "prop")) return propCoinChance;
        return std::nullopt;
    }
    int PropRewardXp(GameObject*) const override { return propRewardXp; }
    std::optional<float> StuntTime(GameObject* o) const override {
        if (NamedLike(o, "stunt")) return stuntTime;
        return std::nullopt;
    }
    void DevLevelUp() override { ++currentPlayerLevel; }
    void DevTakeTime(float seconds) override { timeLeft -= seconds; }
    void DevAddCoins(int amount) override { totalPoints += amount; }
    void FollowCar(CarBase* car) override { followTarget = car; }

  private:
    static bool NamedLike(GameObject* o, const char* prefix) {
        // Searching backwards from position 0 can match at the start alone: "prop_crate" fits
        // "prop", "my_prop" does not. The null check comes first because the name is read right
        // after it, and cars are ruled out whatever they are called.
        return o && o->name.rfind(prefix, 0) == 0 && !IsCar(o);
    }
};

}  // namespace td
