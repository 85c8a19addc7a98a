#pragma once
// LevelBarPositioner: the menus' level and streak bar. It writes the level, fills the bar with the
// win streak against the streak the next level needs, and glides to the height set for the game state.
#include <vector>

#include "match/game_state.h"
#include "platform/ui.h"

namespace td {

struct VerticalPosition {
    GameState state = GameState::Menu;
    float position = 0.f;
};

class LevelBarPositioner : public Component {
  public:
    // The bar's fill: its width is the share of the streak of the track's width.
    Ref<RectTransform> levelProgress, track;
    Ref<Label> levelText;
    float speed = 1.5f;
    float defaultVerticalPosition = 0.f;
    std::vector<VerticalPosition> positions;
    // The share of the streak shown (0…1).
    float progress = 0.f;

    void Update() override;
};

}  // namespace td
