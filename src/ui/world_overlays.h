#pragma once
// WorldOverlays: what the world draws over itself in 2D (name tags, floating texts, the joystick) goes
// while a dialog of the match covers the screen, so a dialog shows only what is its own.
#include "platform/engine.h"

namespace td {

class WorldOverlays : public Component {
  public:
    // Whether the world's 2D overlays are hidden this frame.
    static inline bool hidden = false;

    void LateUpdate() override;
    void OnDestroy() override;
};

}  // namespace td
