#include "vehicles/game_link.h"

#include "foundation/coin_math.h"
#include "vehicles/car_base.h"
#include "vehicles/car_controller.h"

// The match singletons are consulted whenever they exist; their code is linked in once it is part of
// the build (until then the vehicles run on StandaloneGame alone).
#if __has_include("match/game_manager.cpp") && __has_include("match/match.cpp")
#define TD_LINK_GAME_MANAGER 1
#include "match/game_manager.h"
#include "match/match.h"
#else
#define TD_LINK_GAME_MANAGER 0
#endif
#if __has_include("economy/shop_manager.cpp")
#define TD_LINK_SHOP 1
#else
#define TD_LINK_SHOP 0
#endif
#if __has_include("match/powerup_manager.cpp")
#define TD_LINK_POWERUPS 1
#else
#define TD_LINK_POWERUPS 0
#endif
#if __has_include("match/kill_zone.cpp")
#define TD_LINK_ZONE 1
#include "match/kill_zone.h"
#else
#define TD_LINK_ZONE 0
#endif
#if __has_include("match/destructible.cpp")
#define TD_LINK_DROPS 1
#include "match/destructible.h"
#else
#define TD_LINK_DROPS 0
#endif
#if __has_include("vehicles/follow_camera.cpp")
#define TD_LINK_CAMERA 1
#include "vehicles/follow_camera.h"
#else
#define TD_LINK_CAMERA 0
#endif
#if __has_include("match/remote_values.cpp")
#define TD_LINK_REMOTE 1
#include "match/remote_values.h"
#else
#define TD_LINK_REMOTE 0
#endif

namespace td::game_link {

using S = StandaloneGame;

#if TD_LINK_GAME_MANAGER
static GameManager* GM() {
    return GameManager::Instance;
}
#endif

GameState State() {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) return g->state;
#endif
    return S::gameState;
}

bool IsPlaying() {
    return State() == GameState::Playing;
}
bool IsMenu() {
    return State() == GameState::Menu;
}

int PlayerLevel() {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) return g->currentPlayerLevel;
#endif
    return S::currentPlayerLevel;
}

void PlayerDied() {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) {
        if (g->state == GameState::Playing || g->state == GameState::Idle) g->state = GameState::Dead;
        return;
    }
#endif
    if (S::gameState == GameState::Playing || S::gameState == GameState::Idle) S::gameState = GameState::Dead;
}

#if TD_LINK_GAME_MANAGER
#define TD_GM_OR(field, fallback)               \
    if (GameManager* g = GM()) return g->field; \
    return fallback
#else
#define TD_GM_OR(field, fallback) return fallback
#endif

int SelectedCarModel() {
    TD_GM_OR(selectedCarModel, S::selectedCarModel);
}
int SelectedBowler() {
    TD_GM_OR(selectedBowler, S::selectedBowler);
}
int SelectedFlag() {
    TD_GM_OR(selectedFlag, S::selectedFlag);
}
std::string SelectedArena() {
    TD_GM_OR(selectedArena, S::selectedArena);
}
float DamageDelayTime() {
    TD_GM_OR(damageDelayTime, S::damageDelayTime);
}
int ChainModVal() {
    TD_GM_OR(chainModVal, S::chainModVal);
}
float TimeLeft() {
    TD_GM_OR(timeLeft, S::timeLeft);
}
float GameTime() {
    TD_GM_OR(gameTime, S::gameTime);
}
float RespawnLockMult() {
    TD_GM_OR(respawnLockMult, S::respawnLockMult);
}
CarBase* PlayerCar() {
    TD_GM_OR(playerCar.get(), S::playerCar.get());
}
#undef TD_GM_OR

CarController* PlayerController() {
    if (CarController* c = S::playerController.get()) return c;
    Scene* scene = Scene::Active();
    return scene ? scene->FindObjectOfType<CarController>() : nullptr;
}

MatchPlayer* PlayerForCar(const CarBase* car) {
    if (!car) return nullptr;
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) return g->match() ? g->match()->GetPlayerForCar(car) : nullptr;
#endif
    if (!S::matchRunning) return nullptr;
    for (auto& p : S::players)
        if (p->car.get() == car) return p.get();
    return nullptr;
}

void AddCoins(int amount) {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) return g->AddCoins(amount);
#endif
    S::currentPoints += amount;
}

void AddXp(int amount) {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) return g->AddXp(amount);
#endif
    S::xp += amount;
}

void AddGlobalKill() {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) return g->SetGlobalKills(coin_math::Add(g->GlobalKills(), 1));
#endif
    ++S::globalKills;
}

int PlayerKillGold() {
#if TD_LINK_REMOTE && TD_LINK_GAME_MANAGER
    if (GM()) return RemoteValues::playerKillGold();
#endif
    return S::playerKillGold;
}

int PropKillGold() {
#if TD_LINK_REMOTE && TD_LINK_GAME_MANAGER
    if (GM()) return RemoteValues::propKillGold();
#endif
    return S::propKillGold;
}

std::optional<float> ZoneRadius() {
#if TD_LINK_ZONE
    if (KillZone* z = KillZone::Instance) return z->CurrentRadius();
#endif
    return S::zoneRadius;
}

float ZoneKillTime() {
#if TD_LINK_ZONE
    if (KillZone* z = KillZone::Instance) return z->killTime;
#endif
    return S::killTime;
}

const std::vector<ShopCarModel>& Cars() {
#if TD_LINK_SHOP
    if (ShopManager* s = ShopManager::Instance) return s->shopCars;
#endif
    return S::cars;
}

const std::vector<ShopBowlerModel>& Bowlers() {
#if TD_LINK_SHOP
    if (ShopManager* s = ShopManager::Instance) return s->shopBowlers;
#endif
    return S::bowlers;
}

const std::vector<ShopFlagModel>& Flags() {
#if TD_LINK_SHOP
    if (ShopManager* s = ShopManager::Instance) return s->shopFlags;
#endif
    return S::flags;
}

const Powerup* GetPowerup(PowerupType type) {
#if TD_LINK_POWERUPS
    if (PowerupManager* m = PowerupManager::Instance) return m->GetPowerup(type);
#endif
    for (const Powerup& p : S::powerups)
        if (p.isBasic && p.powerup == type) return &p;
    return nullptr;
}

std::vector<const Powerup*> BasicPowerups() {
#if TD_LINK_POWERUPS
    if (PowerupManager* m = PowerupManager::Instance) return m->BasicPowerups();
#endif
    std::vector<const Powerup*> out;
    for (const Powerup& p : S::powerups)
        if (p.isBasic) out.push_back(&p);
    return out;
}

bool IsCar(GameObject* o) {
    return o && o->GetComponent<CarBase>();
}

// Without the drops code's components, arena objects are told apart by name; a car never is one.
static bool NamedLike(GameObject* o, const char* prefix) {
    return o->name.rfind(prefix, 0) == 0 && !IsCar(o);
}

bool IsDrop(GameObject* o) {
    if (!o) return false;
#if TD_LINK_DROPS
    if (o->GetComponent<Drop>()) return true;
#endif
    return NamedLike(o, "drop");
}

std::optional<float> PropCoinChance(GameObject* o) {
    if (!o) return std::nullopt;
#if TD_LINK_DROPS
    if (auto* d = o->GetComponent<Destructible>()) return d->coinChance;
#endif
    if (NamedLike(o, "prop")) return S::propCoinChance;
    return std::nullopt;
}

int PropRewardXp(GameObject* o) {
#if TD_LINK_DROPS
    if (auto* d = o ? o->GetComponent<Destructible>() : nullptr) return d->rewardXp;
#endif
    (void)o;
    return S::propRewardXp;
}

std::optional<float> StuntTime(GameObject* o) {
    if (!o) return std::nullopt;
#if TD_LINK_DROPS
    if (auto* s = o->GetComponent<StuntEnabler>()) return s->stuntTime;
#endif
    if (NamedLike(o, "stunt")) return S::stuntTime;
    return std::nullopt;
}

void FollowCar(CarBase* car) {
#if TD_LINK_CAMERA
    if (CamFollow* c = CamFollow::Instance) {
        c->target = car ? car->gameObject() : nullptr;
        return;
    }
#endif
    S::followTarget = car;
}

void DevLevelUp() {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) {
        ++g->currentPlayerLevel;
        Data::Set("currentPlayerLevel", g->currentPlayerLevel);
        return;
    }
#endif
    ++S::currentPlayerLevel;
}

void DevTakeTime(float seconds) {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) {
        g->timeLeft -= seconds;
        return;
    }
#endif
    S::timeLeft -= seconds;
}

void DevAddCoins(int amount) {
#if TD_LINK_GAME_MANAGER
    if (GameManager* g = GM()) {
        g->totalPoints += amount;
        return;
    }
#endif
    S::totalPoints += amount;
}

}  // namespace td::game_link

namespace td {

void StandaloneGame::Reset() {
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
    playerController.reset();
    matchRunning = false;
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

void StandaloneGame::StartMatch() {
    players.clear();
    matchRunning = true;
}

MatchPlayer* StandaloneGame::AddRecord(CarBase* car, bool isPlayer, const std::string& name) {
    auto p = std::make_unique<MatchPlayer>();
    p->car = car;
    p->isPlayer = isPlayer;
    p->isBot = !isPlayer;
    p->name = name;
    players.push_back(std::move(p));
    return players.back().get();
}

}  // namespace td
