#pragma once
// The SDL input backend: the window helper calls SdlInputBeginFrame once per frame before it polls,
// then SdlInputHandleEvent for every event. It writes Input's frame state: the mouse as the primary
// pointer (pixels, origin bottom left), real touches, the keyboard, typed text, and game controllers
// with hot-plug (left stick with a dead zone, the D-pad as a fallback, B or Back as the back key).
#include <cstdint>

#include "platform/engine/math.h"

union SDL_Event;
struct SDL_Window;

namespace td {

struct SdlInputSettings {
    // Stick travel (0..1) that reads as centred; the rest is rescaled to 0..1.
    float stickDeadZone = 0.2f;
};

// Opens the game controller subsystem (SDL then reports present pads as added). False when SDL cannot.
bool SdlInputInit();
// Closes every open pad and the subsystem.
void SdlInputShutdown();
void SdlInputConfigure(const SdlInputSettings& settings);

// Takes the window size and the drawable/window scale from the window (again on every resize).
void SdlInputAttachWindow(SDL_Window* window);
// The same, given directly: the window size in window units and in pixels.
void SdlInputSetWindowMetrics(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

void SdlInputBeginFrame();
void SdlInputHandleEvent(const SDL_Event& e);

// Rumbles every connected pad that can; false when none could. Used by the haptics backend.
bool SdlInputRumble(uint16_t lowFrequency, uint16_t highFrequency, uint32_t milliseconds);
int SdlInputOpenGamepadCount();

// The dead zone as it is applied to a raw stick reading in [-1, 1] per axis.
Vector2 ApplyStickDeadZone(Vector2 raw, float deadZone);

}  // namespace td
