// Without a window nothing draws the 2D layer: headless runs drop it at the end of every frame so the
// commands the canvases emit do not pile up.
#include "platform/ui.h"

namespace td {

int InstallHeadlessUiDrawing(Scene& scene) {
    return scene.AddPhaseHook(FramePhase::Draw, [] { Draw2D::Clear(); });
}

}  // namespace td
