#pragma once
// The software renderer (Mesa's llvmpipe) starts one drawing thread per CPU the game may run on, and
// the game's own thread competes with them for the same CPUs: a frame then waits for the drawing thread
// that lost its CPU. One thread more than CPUs shares the frame's pixels out more finely and keeps the
// slowest frames down. A player's own LP_NUM_THREADS is kept. Drivers on a graphics card ignore it.
#include <string>

namespace td::gl {

// The drawing threads for `cpus` usable CPUs; 0 leaves the driver's own choice (one CPU draws on the
// game's thread).
int RasterizerThreadsFor(int cpus);

// Sets LP_NUM_THREADS for the CPUs this process may run on, unless it is set already; call it before
// the first context is made. Returns the log line it wrote.
std::string ChooseRasterizerThreads();

}  // namespace td::gl
