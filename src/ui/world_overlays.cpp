#include "ui/world_overlays.h"

#include "match/match_flow.h"
#include "platform/render.h"
#include "ui/animate_ui.h"
#include "ui/ui_stack.h"

namespace td {

void WorldOverlays::LateUpdate() {
    MatchFlow* flow = MatchFlow::Instance;
    // Any panel in stack (a match dialog, settings over the menu) covers the world.
    const bool hide = (flow && flow->Top().has_value()) || UIStack::Default().Top() != nullptr;
    if (hide == hidden) return;
    hidden = hide;
    for (WorldLabel* label : gameObject()->scene()->FindObjectsOfType<WorldLabel>(true))
        label->SetEnabled(!hide);
}

void WorldOverlays::OnDestroy() {
    hidden = false;
}

}  // namespace td
