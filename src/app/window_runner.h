#pragma once
// Runs a scene in a window (or offscreen) until the player quits, or for a set number of frames.
// Flags read from Options::extra:
//   --offscreen          draw without a window (EGL surfaceless, else SDL's offscreen driver)
//   --screenshot FILE    write the last frame as PNG and exit (after --frames frames, default 3)
//   --frames N           stop after N frames
//   --size WxH           window or picture size in pixels (default 1280x720)
//   --bench-frames N     draw N frames as fast as possible and print JSON frame-time figures
//   --shadows on|off     overrides the shadow quality setting
//   --quality high|low   uses this graphics level instead of the stored one (not stored)
//   --render-scale P     draws the 3D picture at P percent of the size (25 to 100)
//   --script FILE        (read by the program) steps the clock by 1/60 s a frame, without vsync
#include <functional>
#include <string>

#include "app/command_line.h"
#include "platform/engine.h"

namespace td {

// Returns the exit status: 0, 1 when there is no usable OpenGL 3.3 (one sentence on stderr), 2 for
// bad flags.
int RunWindowed(const Options& options, const std::string& dataDir, std::function<void(Scene&)> buildScene);

// Asks the running window (or offscreen picture) for a new size; applied before the next frame.
void RequestWindowSize(int width, int height);
// Asks the running window to close as if the player closed it.
void RequestWindowClose();

}  // namespace td
