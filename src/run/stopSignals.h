#pragma once
// How a run learns that it should stop: SIGINT (Ctrl-C) and SIGTERM (a batch system's time
// limit) only raise a request, which the time loop reads before each step, so that the run ends
// with its last state written. A second signal of the same kind ends the program at once.

// To be called first by every solver program: standard output becomes line-buffered (a
// redirected log is current at every line) and the two signals raise the stop request.
void prepareRun();
// The number of the signal that asked the run to stop, 0 while none has.
int stopRequest();
