/*
 * Keeps the number of the last SIGTERM or SIGINT in one flag that the program polls, so the
 * handler does nothing beyond a single store.
 */
#include "app/quit_signal.h"

#include <csignal>

namespace td {

namespace {
// Zero means no signal yet; volatile sig_atomic_t is a type that a handler may write while normal
// code reads it.
volatile std::sig_atomic_t gQuit = 0;
extern "C" void OnQuitSignal(int signal) {
    gQuit = signal;
}
}  // namespace

void InstallQuitSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool QuitSignalReceived() {
    return gQuit != 0;
}

int QuitSignalNumber() {
    return gQuit;
}

}  // namespace td
