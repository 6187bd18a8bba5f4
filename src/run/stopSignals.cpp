#include "run/stopSignals.h"

#include <csignal>
#include <cstdio>

namespace {

volatile sig_atomic_t requested = 0;

void requestStop(int signal)
{
    requested = signal;
}

} // namespace

void prepareRun()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume; the handler is used once, so a second signal kills.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopRequest()
{
    return requested;
}
