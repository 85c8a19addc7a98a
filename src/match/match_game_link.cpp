/*
 * Answers the cars' questions about the match by reading the singletons that hold the answers at
 * the moment of the call; the link keeps no state of its own. Where a singleton is absent, a
 * getter falls back on the GameLink default or on an empty answer (false, null, nullopt or 0), and
 * an action does nothing. Actions go straight to the game manager, and some change what later
 * getters return: after PlayerDied, IsPlaying is false.
 */
#include "match/match_game_link.h"

#include "foundation/coin_math.h"
#include "foundation/data.h"
#include "foundation/remote_values.h"
#include "match/destructible.h"
#include "match/game_manager.h"
#include "match/kill_zone.h"
#include "match/match.h"
#include "match/powerup_manager.h"

namespace td {

namespace {
// Looked up afresh by each caller and not stored, so the link follows the manager as it comes and
// goes; the result can be null and has to be tested.
GameManager* GM() {
    return GameManager::Instance;
}
}  // namespace

bool MatchGameLink::IsPlaying() const {
    return GM() && GM()->state == GameState::Playing;
}
bool MatchGameLink::IsMenu() const {
    return GM() && GM()->state == GameState::Menu;
}
int MatchGameLink::PlayerLevel() const {
    return GM() ? GM()->currentPlayerLevel : GameLink::PlayerLevel();
}
void MatchGameLink::PlayerDied() {
    // Death counts only from Playing or Idle: a second report, or one that arrives in the menu,
    // leaves the state alone.
    if (GameManager* g = GM(); g && (g->state == GameState::Playing || g->state == GameState::Idle))
        g->state = GameState::Dead;
}

int MatchGameLink::SelectedCarModel() const {
    return GM() ? GM()->selectedCarModel : GameLink::SelectedCarModel();
}
int MatchGameLink::SelectedBowler() const {
    return GM() ? GM()->selectedBowler : GameLink::SelectedBowler();
}
int MatchGameLink::SelectedFlag() const {
    return GM() ? GM()->selectedFlag : GameLink::SelectedFlag();
}
std::string MatchGameLink::SelectedArena() const {
    return GM() ? GM()->selectedArena : GameLink::SelectedArena();
}
float MatchGameLink::DamageDelayTime() const {
    return GM() ? GM()->damageDelayTime : GameLink::DamageDelayTime();
}
int MatchGameLink::ChainModVal() const {
    return GM() ? GM()->chainModVal : GameLink::ChainModVal();
}
float MatchGameLink::TimeLeft() const {
    return GM() ? GM()->timeLeft : GameLink::TimeLeft();
}
float MatchGameLink::GameTime() const {
    return GM() ? GM()->gameTime : GameLink::GameTime();
}
float MatchGameLink::RespawnLockMult() const {
    return GM() ? GM()->respawnLockMult : GameLink::RespawnLockMult();
}
CarBase* MatchGameLink::PlayerCar() const {
    return GM() ? GM()->playerCar.get() : nullptr;
}
// Points at the match's own list, so it must not be kept beyond the match; null means there is no
// manager or no match, which differs from an empty list.
const std::vector<std::unique_ptr<MatchPlayer>>* MatchGameLink::Players() const {
    Match* match = GM() ? GM()->match() : nullptr;
    return match ? &match->players : nullptr;
}

void MatchGameLink::AddCoins(int amount) {
    if (GameManager* g = GM()) g->AddCoins(amount);
}
void MatchGameLink::AddXp(int amount) {
    if (GameManager* g = GM()) g->AddXp(amount);
}
void MatchGameLink::AddGlobalKill() {
    if (GameManager* g = GM()) g->SetGlobalKills(coin_math::Add(g->GlobalKills(), 1));
}
// The kill rewards come from the remote values and need no manager.
int MatchGameLink::PlayerKillGold() const {
    return RemoteValues::PlayerKillGold();
}
int MatchGameLink::PropKillGold() const {
    return RemoteValues::PropKillGold();
}

// No zone gives nullopt, so a caller can tell it from a zone that has shrunk to radius 0.
std::optional<float> MatchGameLink::ZoneRadius() const {
    if (KillZone* z = KillZone::Instance) return z->CurrentRadius();
    return std::nullopt;
}
float MatchGameLink::ZoneKillTime() const {
    return KillZone::Instance ? KillZone::Instance->killTime : GameLink::ZoneKillTime();
}

// The reference is to the shop's own list or the default one; a branch that returned by value
// would leave it dangling.
const std::vector<ShopCarModel>& MatchGameLink::Cars() const {
    return ShopManager::Instance ? ShopManager::Instance->shopCars : GameLink::Cars();
}
const std::vector<ShopBowlerModel>& MatchGameLink::Bowlers() const {
    return ShopManager::Instance ? ShopManager::Instance->shopBowlers : GameLink::Bowlers();
}
const std::vector<ShopFlagModel>& MatchGameLink::Flags() const {
    return ShopManager::Instance ? ShopManager::Instance->shopFlags : GameLink::Flags();
}

// PowerupManager searches basic entries only, so a type whose entries are all non-basic gives
// null, just as a missing catalogue does.
const Powerup* MatchGameLink::GetPowerup(PowerupType type) const {
    return PowerupManager::Instance ? PowerupManager::Instance->GetPowerup(type) : nullptr;
}
std::vector<const Powerup*> MatchGameLink::BasicPowerups() const {
    return PowerupManager::Instance ? PowerupManager::Instance->BasicPowerups()
                                    : std::vector<const Powerup*>{};
}

bool MatchGameLink::IsDrop(GameObject* o) const {
    return o && o->GetComponent<Drop>();
}
// An object that is null or not destructible gives nullopt, which stays distinct from a prop whose
// chance is 0.
std::optional<float> MatchGameLink::PropCoinChance(GameObject* o) const {
    if (auto* d = o ? o->GetComponent<Destructible>() : nullptr) return d->coinChance;
    return std::nullopt;
}
int MatchGameLink::PropRewardXp(GameObject* o) const {
    auto* d = o ? o->GetComponent<Destructible>() : nullptr;
    return d ? d->rewardXp : 0;
}
std::optional<float> MatchGameLink::StuntTime(GameObject* o) const {
    if (auto* s = o ? o->GetComponent<StuntEnabler>() : nullptr) return s->stuntTime;
    return std::nullopt;
}

void MatchGameLink::DevLevelUp() {
    if (GameManager* g = GM()) {
        ++g->currentPlayerLevel;
        // Stored after the increment, so going from level 4 to 5 saves 5.
        Data::Set("currentPlayerLevel", g->currentPlayerLevel);
    }
}
void MatchGameLink::DevTakeTime(float seconds) {
    if (GameManager* g = GM()) g->timeLeft -= seconds;
}
// Changes totalPoints directly instead of calling the manager's AddCoins, so anything else that
// method does is bypassed.
void MatchGameLink::DevAddCoins(int amount) {
    if (GameManager* g = GM()) g->totalPoints = coin_math::Add(g->totalPoints, amount);
}

}  // namespace td
