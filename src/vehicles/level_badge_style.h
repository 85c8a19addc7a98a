#pragma once
// The look of the player's level badge: it always shows its second sprite and second text colour.
#include <array>
#include <string>

#include "platform/engine.h"

namespace td {

class LevelBadgeStyle : public Component {
  public:
    std::array<std::string, 2> sprites{"badgeLocked", "badgeOpen"};
    std::array<Color, 2> colors{Color::FromHex(0x9a9a9a), Color::FromHex(0xffffff)};
    // What the badge's background image and level label show.
    std::string background;
    Color level;

    void Update() override {
        background = sprites[1];
        level = colors[1];
    }
};

// A rival's car; it adds nothing.
class EnemyCar {};

}  // namespace td
