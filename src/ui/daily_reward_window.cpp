/*
 * Shows the amounts of the daily reward and passes the player's choice on: Claim asks the reward
 * manager to pay out, and closing goes through the match flow.
 */
#include "ui/daily_reward_window.h"

#include "economy/daily_reward_manager.h"
#include "match/match_flow.h"
#include "presentation/audio_manager.h"

namespace td {

void DailyRewardWindow::Claim() {
    // The sound needs a successful claim, but the window is closed either way.
    if (DailyRewardManager* daily = DailyRewardManager::Instance; daily && daily->ClaimDailyReward())
        AudioManager::PlaySfx(nullptr, "coinsCountingStart", true);
    if (MatchFlow* flow = MatchFlow::Instance) flow->CloseDialog(Dialog::DailyReward);
}

void DailyRewardWindow::OnBack() {
    if (MatchFlow* flow = MatchFlow::Instance) flow->Back(Dialog::DailyReward);
}

void DailyRewardWindow::Update() {
    // Runs first because its back key handling may close the window.
    AnimateUI::Update();
    if (!isOpen()) return;
    DailyRewardManager* daily = DailyRewardManager::Instance;
    if (!daily) return;
    if (Label* l = rewardCoinsText.get()) l->text = "<sprite=0> " + daily->rewardCoinsText;
    if (Label* l = rewardKeysText.get()) l->text = daily->rewardKeysText + " KEYS";
}

}  // namespace td
