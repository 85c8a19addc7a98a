#pragma once
// SIGTERM and SIGINT ask the program to quit cleanly: the loop ends after the frame, the pause moment
// and the quit moment run, so the stores are written.
namespace td {

void InstallQuitSignalHandlers();
bool QuitSignalReceived();

}  // namespace td
