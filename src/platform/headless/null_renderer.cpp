// The renderer of headless runs: nothing is drawn, and the frame's 2D commands are forgotten.
#include "platform/render.h"

namespace td {

int InstallNullRenderer(Scene& scene) {
    return scene.AddPhaseHook(FramePhase::Draw, [] { Draw2D::Clear(); });
}

}  // namespace td
