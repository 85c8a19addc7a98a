#pragma once

namespace td {

// How the player steers; stored under "ControlMode" (default Tap).
enum class ControlMode { Joystick = 0, Tap = 1, Swipe = 2 };

}  // namespace td
