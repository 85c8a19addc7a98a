#pragma once
// The daily reward window: the coins and keys of today's reward and the claim button.
#include "platform/ui.h"
#include "ui/animate_ui.h"

namespace td {

class DailyRewardWindow : public AnimateUI {
  public:
    Ref<Label> rewardCoinsText, rewardKeysText;

    // The claim button: credits the reward and closes the window.
    void Claim();
    // Back closes the window unclaimed; it is offered again after the next match.
    void OnBack() override;
    void Update() override;
};

}  // namespace td
