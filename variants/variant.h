#pragma once
// The variant solver builds: a one-component droplet with fixed property laws, and the
// bookkeeping between integrator steps that each build does in its own way. Everything in
// which a build differs from the others is one field of its variantTag.
#include "common/commandLine.h"
#include "problem/UserData.h"
#include "run/hygiene.h"
#include "run/timeLoop.h"
#include "setup/initialState.h"

struct variantTag {
    loadingFormTag loading;       // droplet laws, keys read, output files created
    centringStep centre;          // last step of the initial state on the adaptive grid
    const moveCheckTag* moveCheck;
    const toleranceRelaxationTag* relaxation; // nullptr: the tolerances stay as loaded
    int relaxBeforeStep;          // 1: relax before the step; 0: after the move check
    int floorSmallValues;         // floorSmallValue before the step and before the save
    int printPeakTemperature;     // "Maximum temperature is" line after the step
    double redistributionRise;    // > 0: with JJRG = 1, redistribute at every pass this far above
                                  // initialTemperature
    int timescales;               // a timescale block at start-up and every nSaves passes
    int statisticsWithDt;         // the dt part of the statistics line
};

extern const variantTag solverA, solverB, solverC, solverD, solverE, solverF;

// The whole program of a build from input.dat (with the command line's overrides) to shut-down;
// returns the exit status.
int runVariant(const variantTag* variant, const commandLineTag* line);
// The time loop of a build. Returns 0 at a normal end, -1 after freeAtLast on a failure.
int runVariantLoop(Solver s, const variantTag* variant);
