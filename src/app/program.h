#pragma once

namespace td {

// The whole program: parses the command line, prepares the data folder and the log, runs the game
// or a command. Returns the exit status.
int RunProgram(int argc, char** argv);

}  // namespace td
