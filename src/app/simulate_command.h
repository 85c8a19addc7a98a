#pragma once
// tether-derby simulate: whole matches headless on the virtual clock, through the same flow a player
// takes (menu, play, clock, end, coins, after-match step, menu again), one JSON line per match.
#include <iosfwd>
#include <string>

#include "app/command_line.h"

namespace td {

// Status 0 on success, 2 (with a one-line reason on stderr) for a bad flag value.
int RunSimulate(const Options& options, const std::string& dataDir);
// The same, writing the match lines to `out` (tests).
int RunSimulate(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err);

// The fixed answers the simulation gives to dialogs, as printed by --help.
const char* SimulatePolicyText();

}  // namespace td
