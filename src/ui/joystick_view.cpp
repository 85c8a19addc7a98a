/*
 * Draws the joystick's ring and knob from the controller's state, anew each frame.
 */
#include "ui/joystick_view.h"

#include <cmath>

#include "platform/render.h"
#include "ui/world_overlays.h"

namespace td {

void JoystickView::LateUpdate() {
    Draw();
}

bool JoystickView::Draw() const {
    const CarController* c = controller.get();
    if (!c || !c->joystickVisible || WorldOverlays::hidden) return false;
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Scales with the geometric mean of the screen's sides: a maxDistance of 0.1 at 1600 by 900
    // gives 120 pixels.
    const float radius = c->maxDistance * std::sqrt(w * h);
    // The pointer counts from the bottom left, the 2D layer from the top left.
    const Vector2 base(c->clickedPos.x, h - c->clickedPos.y);
    const Vector2 knob = base + Vector2(c->joystickKnob.x, -c->joystickKnob.y);
    Draw2D::SpriteAt(Draw2D::Sprite::Circle, base, radius, 0.f, baseTint, kWorldMarkerOrder + 10);
    // The higher order number keeps the knob above the ring.
    Draw2D::SpriteAt(Draw2D::Sprite::Circle, knob, radius * knobShare, 0.f, knobTint, kWorldMarkerOrder + 11);
    return true;
}

}  // namespace td
