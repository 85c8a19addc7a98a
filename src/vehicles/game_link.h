#pragma once
// GameLink: what the cars ask of the match around them — its state and clock, the player's level and
// selection, the participant records, rewards, the safe circle, the catalogues and powerups, and what
// an arena object is. The vehicles own this interface; the match implements it and binds it while a
// game manager exists. With nothing bound the cars stand in no match at all (neither playing nor in
// the menu, no records, nothing earned). Tests bind their own small implementation.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/shop_manager.h"
#include "platform/engine.h"
#include "vehicles/match_player.h"
#include "vehicles/powerup.h"

namespace td {

class CarBase;
class CarController;

class GameLink {
  public:
    virtual ~GameLink() = default;

    // The bound implementation, or the no-match one.
    static GameLink& Current();
    static void Bind(GameLink* link);
    // Unbinds `link` if it is the bound one.
    static void Unbind(GameLink* link);

    virtual bool IsPlaying() const { return false; }
    virtual bool IsMenu() const { return false; }
    virtual int PlayerLevel() const { return 0; }
    // Playing or Idle becomes Dead (the player's car was destroyed).
    virtual void PlayerDied() {}

    // Selection of the player (catalogue indexes, arena code).
    virtual int SelectedCarModel() const { return 0; }
    virtual int SelectedBowler() const { return 0; }
    virtual int SelectedFlag() const { return 0; }
    virtual std::string SelectedArena() const { return "map01"; }

    // Match settings.
    virtual float DamageDelayTime() const { return 500.f; }  // milliseconds
    virtual int ChainModVal() const { return 2; }
    virtual float TimeLeft() const { return 0.f; }
    virtual float GameTime() const { return 90.f; }
    virtual float RespawnLockMult() const { return 0.25f; }

    virtual CarBase* PlayerCar() const { return nullptr; }
    // The record of a car in the running match, or null.
    virtual MatchPlayer* PlayerForCar(const CarBase* car) const;
    // The records of the running match (player first), or null outside a match.
    virtual const std::vector<std::unique_ptr<MatchPlayer>>* Players() const { return nullptr; }

    // Rewards of the player.
    virtual void AddCoins(int /*amount*/) {}
    virtual void AddXp(int /*amount*/) {}
    virtual void AddGlobalKill() {}
    virtual int PlayerKillGold() const { return 10; }
    virtual int PropKillGold() const { return 3; }

    // The safe circle: nothing when there is none.
    virtual std::optional<float> ZoneRadius() const { return std::nullopt; }
    virtual float ZoneKillTime() const { return 5.f; }

    // Catalogues (entries are positions in their lists).
    virtual const std::vector<ShopCarModel>& Cars() const;
    virtual const std::vector<ShopBowlerModel>& Bowlers() const;
    virtual const std::vector<ShopFlagModel>& Flags() const;

    // Powerups: the basic entry of a type, and all basic entries.
    virtual const Powerup* GetPowerup(PowerupType type) const;
    virtual std::vector<const Powerup*> BasicPowerups() const { return {}; }

    // Arena objects of the drops and hazards code.
    virtual bool IsDrop(GameObject* /*object*/) const { return false; }
    // A breakable prop's coin chance and experience, when the object is one.
    virtual std::optional<float> PropCoinChance(GameObject* /*object*/) const { return std::nullopt; }
    virtual int PropRewardXp(GameObject* /*object*/) const { return 0; }
    // A stunt ramp's stunt time, when the object is one.
    virtual std::optional<float> StuntTime(GameObject* /*object*/) const { return std::nullopt; }

    // Developer shortcuts: level + 1 (stored), the match clock - seconds, total coins + amount.
    virtual void DevLevelUp() {}
    virtual void DevTakeTime(float /*seconds*/) {}
    virtual void DevAddCoins(int /*amount*/) {}

    // Points the follow camera at the player's new car.
    virtual void FollowCar(CarBase* car);

    // Not questions to the match: the scene's input controller, and whether an object is a car.
    static CarController* PlayerController();
    static bool IsCar(GameObject* object);
};

// The arena the cars drive in: spawn points, the ground, the arena's record of balls in play, and a
// component that runs routines for cars whose own object is inactive. The match's MapsManager
// implements it; with none, cars stand at the origin on ground 0.
class CarArena {
  public:
    virtual ~CarArena() {
        if (current == this) current = nullptr;
    }
    static inline CarArena* current = nullptr;
    // The current arena keeper when an arena is placed, else null.
    static CarArena* Placed() { return current && current->IsPlaced() ? current : nullptr; }

    virtual bool IsPlaced() const = 0;

    // The next free spawn point (the player's own point when `forPlayer` and it has one); false when
    // there is no point.
    virtual bool SpawnPoint(bool forPlayer, Vector3& position, Quaternion& rotation) = 0;
    virtual float GroundHeight() const = 0;
    // A ball's collider entering or leaving play.
    virtual void TrackBall(Collider* collider, bool inPlay) = 0;
    virtual Component* RoutineHost() = 0;
};

}  // namespace td
