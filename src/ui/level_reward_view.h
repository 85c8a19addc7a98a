#pragma once
// The main menu's level row: this level, the reward of the next one and the next level, as the level
// reward table describes them.
#include "platform/ui.h"

namespace td {

class LevelRewardView : public Component {
  public:
    Ref<Label> currentLevelTop, nextLevelTop, coinAmount;

    void Update() override;
};

}  // namespace td
