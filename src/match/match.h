#pragma once
// The running match: its participants (player first, then bots in creation order) and the questions the
// game asks about them. Records are held by pointer, so ranking re-sorts the list without moving them.
#include <functional>
#include <memory>
#include <vector>

#include "vehicles/match_player.h"

namespace td {

class CarBase;
class CarDriver;

class Match {
  public:
    std::vector<std::unique_ptr<MatchPlayer>> players;
    bool hasPlayerUsedRespawn = false;

    Match() = default;
    // Resets the bot name and avatar generators, adds the player (GameManager's playerCar) and `bots` bots.
    void Initialize(int bots);
    MatchPlayer* AddPlayer(CarBase* prespawnedPlayerCar);
    MatchPlayer* AddBot();
    // Erases every participant's car that still exists.
    void Terminate();

    int PlayerKills() const;
    // Sorts `players` in place: in play before out of play, then more kills, then the player first.
    std::vector<MatchPlayer*> ByKills();
    // 0-based place of the player in ByKills; -1 without a player.
    int PlayerPlace();
    MatchPlayer* GetPlayerForCar(const CarBase* car) const;
    MatchPlayer* Player() const;

    // Makes the player's driver; the touch and key driver unless a headless run steers differently.
    static inline std::function<std::unique_ptr<CarDriver>(CarBase* car)> playerDriverFactory;

    // Out of play: the car's object is gone or inactive, and for the player also while Dead.
    static bool InPlay(const MatchPlayer& player);
    // The ranking comparison: true when a ranks before b.
    static bool RanksBefore(const MatchPlayer& a, const MatchPlayer& b);
};

}  // namespace td
