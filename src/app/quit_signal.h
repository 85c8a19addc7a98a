#pragma once
// SIGTERM and SIGINT ask the program to quit cleanly: the window loop ends after the frame, simulate
// after the current match; the pause moment and the quit moment run, so the stores are written.
namespace td {

void InstallQuitSignalHandlers();
bool QuitSignalReceived();
// The signal that asked to quit (0 while none did); a run it stops exits with 128 + this number.
int QuitSignalNumber();

}  // namespace td
