#pragma once
// What the vehicles ask of the rest of the game: the game state, the player's level and selection,
// the match records, rewards, the kill zone, the catalogues and powerups. Every such question goes
// through here, so the car code reads the same with or without the match code linked in.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "vehicles/match_types.h"

namespace td {

class CarBase;
class CarController;

namespace game_link {

GameState State();
bool IsPlaying();
bool IsMenu();
int PlayerLevel();
// Playing or Idle becomes Dead (the player's car was destroyed).
void PlayerDied();

// Selection of the player (catalogue indexes, arena code).
int SelectedCarModel();
int SelectedBowler();
int SelectedFlag();
std::string SelectedArena();

// Match settings.
float DamageDelayTime();  // milliseconds
int ChainModVal();
float TimeLeft();
float GameTime();
float RespawnLockMult();

CarBase* PlayerCar();
CarController* PlayerController();
// The record of a car in the running match, or null.
MatchPlayer* PlayerForCar(const CarBase* car);

// Rewards of the player.
void AddCoins(int amount);
void AddXp(int amount);
void AddGlobalKill();
int PlayerKillGold();
int PropKillGold();

// The safe circle: nothing when no kill zone exists.
std::optional<float> ZoneRadius();
float ZoneKillTime();

// Catalogues (entries are positions in their lists).
const std::vector<ShopCarModel>& Cars();
const std::vector<ShopBowlerModel>& Bowlers();
const std::vector<ShopFlagModel>& Flags();

// Powerups: the basic entry of a type, and all basic entries.
const Powerup* GetPowerup(PowerupType type);
std::vector<const Powerup*> BasicPowerups();

// Arena objects of the drops and hazards code.
bool IsDrop(GameObject* object);
bool IsCar(GameObject* object);
// A breakable prop's coin chance and experience, when the object is one.
std::optional<float> PropCoinChance(GameObject* object);
int PropRewardXp(GameObject* object);
// A stunt ramp's stunt time, when the object is one.
std::optional<float> StuntTime(GameObject* object);

// Developer shortcuts: level + 1 (stored), the match clock - seconds, total coins + amount.
void DevLevelUp();
void DevTakeTime(float seconds);
void DevAddCoins(int amount);

// Points the follow camera at the player's new car.
void FollowCar(CarBase* car);

}  // namespace game_link
}  // namespace td

namespace td {
// The game as the vehicles see it when no GameManager (and no shop, powerup or zone singleton) is in the
// scene: vehicle tests and benches set this record up directly. Whenever the singleton exists, it wins.
struct StandaloneGame {
    static inline GameState gameState = GameState::Menu;
    static inline int currentPlayerLevel = 0;
    static inline int selectedCarModel = 0, selectedBowler = 0, selectedFlag = 0;
    static inline std::string selectedArena = "map01";
    static inline float damageDelayTime = 500.f;
    static inline int chainModVal = 2;
    static inline float timeLeft = 0.f, gameTime = 90.f, respawnLockMult = 0.25f;
    static inline Ref<CarBase> playerCar;
    static inline Ref<CarController> playerController;
    static inline bool matchRunning = false;
    static inline std::vector<std::unique_ptr<MatchPlayer>> players;  // player first
    static inline int currentPoints = 0, totalPoints = 0, xp = 0, globalKills = 0;
    static inline int playerKillGold = 10, propKillGold = 3;
    static inline std::optional<float> zoneRadius;
    static inline float killTime = 5.f;
    static inline std::vector<ShopCarModel> cars;
    static inline std::vector<ShopBowlerModel> bowlers;
    static inline std::vector<ShopFlagModel> flags;
    static inline std::vector<Powerup> powerups;
    static inline Ref<CarBase> followTarget;
    // Without the drops code, arena objects are told apart by name prefix ("drop", "prop", "stunt").
    static inline float propCoinChance = 0.3f;
    static inline int propRewardXp = 1;
    static inline float stuntTime = 1.f;

    static void Reset();
    static void StartMatch();
    static MatchPlayer* AddRecord(CarBase* car, bool isPlayer, const std::string& name);
};
}  // namespace td
