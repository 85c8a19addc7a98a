/*
 * Each frame copies the player's level and win streak into the bar, then moves the bar toward the
 * height for the current game state.
 */
#include "ui/widgets/level_bar_positioner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "match/game_manager.h"

namespace td {

void LevelBarPositioner::Update() {
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    const int needed = gm->WinStreakForLevel();
    // The cast keeps the division from truncating: 3 wins of 4 give 0.75, and a longer streak
    // stops at 1.
    progress = needed > 0 ? std::clamp(static_cast<float>(gm->WinStreak()) / needed, 0.f, 1.f) : 0.f;
    if (Label* t = levelText.get()) t->text = "LVL " + std::to_string(gm->currentPlayerLevel);
    if (RectTransform* fill = levelProgress.get(); fill && track)
        fill->sizeDelta.x = track->rect().width() * progress;
    float target = defaultVerticalPosition;
    for (const VerticalPosition& p : positions)
        if (p.state == gm->state) {
            target = p.position;
            break;
        }
    auto* rt = GetComponent<RectTransform>();
    if (!rt || positions.empty()) return;
    float& y = rt->anchoredPosition.y;
    const float step = speed * Time::deltaTime();
    // Within 1 unit it snaps to the target; min and max stop a step from overshooting.
    y = std::abs(target - y) > 1.f ? (y < target ? std::min(target, y + step) : std::max(target, y - step))
                                   : target;
}

}  // namespace td
