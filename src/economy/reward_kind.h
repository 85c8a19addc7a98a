#pragma once
// What a reward gives: coins, chest keys, or an entry of one of the catalogues (the chest's prizes and
// the level rewards are told apart by it, and the screens show it by it).
namespace td {

enum class RewardKind { Coins, Keys, Car, Bowler, Avatar, Flag, Map };

}  // namespace td
