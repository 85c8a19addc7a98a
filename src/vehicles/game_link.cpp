#include "vehicles/game_link.h"

#include "vehicles/car_base.h"
#include "vehicles/car_controller.h"

namespace td::game_link {

#if !TD_VEHICLES_WITH_MATCH
using S = StandaloneGame;

bool IsPlaying() { return S::gameState == S::State::Playing; }
bool IsMenu() { return S::gameState == S::State::Menu; }
int PlayerLevel() { return S::currentPlayerLevel; }
void PlayerDied() {
    if (S::gameState == S::State::Playing || S::gameState == S::State::Idle) S::gameState = S::State::Dead;
}
int SelectedCarModel() { return S::selectedCarModel; }
int SelectedBowler() { return S::selectedBowler; }
int SelectedFlag() { return S::selectedFlag; }
std::string SelectedArena() { return S::selectedArena; }
float DamageDelayTime() { return S::damageDelayTime; }
int ChainModVal() { return S::chainModVal; }
float TimeLeft() { return S::timeLeft; }
float GameTime() { return S::gameTime; }
float RespawnLockMult() { return S::respawnLockMult; }
CarBase* PlayerCar() { return S::playerCar.get(); }
CarController* PlayerController() { return S::playerController.get(); }
MatchPlayer* PlayerForCar(const CarBase* car) {
    if (!S::matchRunning || !car) return nullptr;
    for (MatchPlayer& p : S::players)
        if (p.car.get() == car) return &p;
    return nullptr;
}
void AddCoins(int amount) { S::currentPoints += amount; }
void AddXp(int amount) { S::xp += amount; }
void AddGlobalKill() { ++S::globalKills; }
int PlayerKillGold() { return S::playerKillGold; }
int PropKillGold() { return S::propKillGold; }
std::optional<float> ZoneRadius() { return S::zoneRadius; }
float ZoneKillTime() { return S::killTime; }
const std::vector<ShopCarModel>& Cars() { return S::cars; }
const std::vector<ShopBowlerModel>& Bowlers() { return S::bowlers; }
const std::vector<ShopFlagModel>& Flags() { return S::flags; }
const Powerup* GetPowerup(PowerupType type) {
    for (const Powerup& p : S::powerups)
        if (p.isBasic && p.powerup == type) return &p;
    return nullptr;
}
std::vector<const Powerup*> BasicPowerups() {
    std::vector<const Powerup*> out;
    for (const Powerup& p : S::powerups)
        if (p.isBasic) out.push_back(&p);
    return out;
}
bool IsDrop(GameObject* o) { return o && o->name.rfind("drop", 0) == 0; }
bool IsCar(GameObject* o) { return o && o->GetComponent<CarBase>(); }
std::optional<float> PropCoinChance(GameObject* o) {
    if (o && o->name.rfind("prop", 0) == 0) return S::propCoinChance;
    return std::nullopt;
}
int PropRewardXp(GameObject*) { return S::propRewardXp; }
std::optional<float> StuntTime(GameObject* o) {
    if (o && o->name.rfind("stunt", 0) == 0) return S::stuntTime;
    return std::nullopt;
}
void FollowCar(CarBase* car) { S::followTarget = car; }
void DevLevelUp() { ++S::currentPlayerLevel; }
void DevTakeTime(float seconds) { S::timeLeft -= seconds; }
void DevAddCoins(int amount) { S::totalPoints += amount; }

}  // namespace td::game_link

namespace td {
void StandaloneGame::Reset() {
    gameState = State::Menu;
    currentPlayerLevel = 0;
    selectedCarModel = selectedBowler = selectedFlag = 0;
    selectedArena = "map01";
    damageDelayTime = 500.f;
    chainModVal = 2;
    timeLeft = 0.f;
    gameTime = 90.f;
    respawnLockMult = 0.25f;
    playerCar.reset();
    playerController.reset();
    matchRunning = false;
    players.clear();
    currentPoints = totalPoints = xp = globalKills = 0;
    playerKillGold = 10;
    propKillGold = 3;
    zoneRadius.reset();
    killTime = 5.f;
    followTarget.reset();
    propCoinChance = 0.3f;
    propRewardXp = 1;
    stuntTime = 1.f;
}
void StandaloneGame::StartMatch(size_t capacity) {
    players.clear();
    players.reserve(capacity);
    matchRunning = true;
}
MatchPlayer* StandaloneGame::AddRecord(CarBase* car, bool isPlayer, const std::string& name) {
    if (players.size() == players.capacity()) return nullptr;  // records must not move
    MatchPlayer p;
    p.car = car;
    p.isPlayer = isPlayer;
    p.isBot = !isPlayer;
    p.name = name;
    players.push_back(p);
    return &players.back();
}
}  // namespace td
#else
#error "Connect the vehicles to the match code here."
#endif
