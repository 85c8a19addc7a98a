#include "ui/world_overlays.h"

#include "match/match_flow.h"
#include "platform/render.h"

namespace td {

void WorldOverlays::LateUpdate() {
    MatchFlow* flow = MatchFlow::Instance;
    const bool hide = flow && !flow->dialogs.empty();
    if (hide == hidden) return;
    hidden = hide;
    for (WorldLabel* label : gameObject()->scene()->FindObjectsOfType<WorldLabel>(true))
        label->SetEnabled(!hide);
}

void WorldOverlays::OnDestroy() {
    hidden = false;
}

}  // namespace td
