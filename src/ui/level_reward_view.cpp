#include "ui/level_reward_view.h"

#include "economy/level_reward_manager.h"
#include "match/game_manager.h"

namespace td {

void LevelRewardView::Update() {
    LevelRewardManager* rewards = LevelRewardManager::Instance;
    GameManager* gm = GameManager::Instance;
    if (!rewards || !gm) return;
    if (Label* l = currentLevelTop.get()) l->text = rewards->currentLevelTop;
    if (Label* l = nextLevelTop.get()) l->text = rewards->nextLevelTop;
    if (Label* l = coinAmount.get()) {
        // The row has no reward picture; a coin reward carries the coin sprite instead.
        const LevelReward* next = rewards->ForLevel(gm->currentPlayerLevel + 1);
        const bool coins = next && next->type == LevelReward::RewardType::COINS;
        l->text =
            coins && !rewards->coinAmount.empty() ? "<sprite=0> " + rewards->coinAmount : rewards->coinAmount;
    }
}

}  // namespace td
