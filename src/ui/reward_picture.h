#pragma once
// Shows what a reward gives: a car or a ball as its live model, an avatar or a flag as its picture,
// coins and keys as their icons. The chest's result and the level-up dialog share it.
#include "economy/reward_kind.h"
#include "platform/ui.h"
#include "ui/item_preview.h"

namespace td {

struct RewardIcons {
    static inline SpritePtr coin, key, video;
};

// `picture` shows images, `model` the 3D preview; the one not used is hidden. Either may be null.
void ShowRewardPicture(Image* picture, ItemPreview* model, RewardKind kind, int id);

}  // namespace td
