// Shows the demo scene through the window runner: `td_window_demo [--offscreen] [--screenshot F]
// [--frames N] [--size WxH] [--bench-frames N] [--shadows on|off]`.
#include <iostream>

#include "app/command_line.h"
#include "app/window_runner.h"
#include "content/demo_scene.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    td::ParseResult parsed = td::ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::cerr << "td_window_demo: " << parsed.error << "\n";
        return 2;
    }
    std::string data = TD_DATA_DIR_DEFAULT;
    return td::RunWindowed(parsed.options, data, [&](td::Scene& scene) { td::BuildDemoScene(scene, data); });
}
