#pragma once
// Level rewards: one reward and one win-streak requirement per level, looked up with the index clamped
// to the table.
#include <string>
#include <vector>

#include "economy/reward_kind.h"
#include "platform/engine.h"

namespace td {

struct LevelReward {
    enum class RewardType { COINS = 0, CAR = 1, BOWLER = 2, MAP = 3, AVATAR = 4, FLAG = 5, TALONS = 6 };

    int winsForLevel = 3;
    RewardType type = RewardType::COINS;
    std::string sprite;
    int number = 0;

    // Grants this reward; an item id outside its catalogue is logged and skipped.
    void Claim() const;
    // What the reward gives.
    RewardKind kind() const;
    // The amount shown for the reward: the number for coins and keys of at least 2, else "".
    std::string AmountText() const;
};

class LevelRewardManager : public SingletonComponent<LevelRewardManager> {
  public:
    std::vector<LevelReward> rewards;
    // The level display.
    std::string rewardImage;
    std::string coinAmount;
    std::string currentLevelTop;
    std::string nextLevelTop;

    // rewards[level] with the index clamped; null for an empty table.
    const LevelReward* ForLevel(int level) const;
    void Claim(int level) const;
    // Refreshes the display for the player's level.
    void UpdateDisplay(int level);

    bool Load(const std::string& path);
    void Awake() override { RegisterInstance(); }
    // The display follows the player's level every frame.
    void Update() override;

    // Chest keys are held by the chest; it installs this. Until then keys go straight to the chest's
    // stored count, "GatchaTalons".
    static inline void (*addTalons)(int count) = nullptr;
};

}  // namespace td
