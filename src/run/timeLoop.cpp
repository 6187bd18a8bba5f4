#include "run/timeLoop.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>

#include <ida/ida.h>

#include "grid/frontLocators.h"
#include "grid/gridRoutines.h"
#include "io/outputs.h"
#include "io/profileOutput.h"
#include "model/liquidModel.h"
#include "model/liquidProperties.h"
#include "model/stateRemap.h"
#include "run/hygiene.h"
#include "run/runOutput.h"
#include "run/stopSignals.h"
#include "setup/initialState.h"

int integratorStep(Solver s, double* dt)
{
    double before = s->t;
    double tout = s->data->quasiSteady ? s->tf : s->t + 1e-4;
    int flag = IDASolve(s->mem, tout, &s->t, s->y, s->ydot, IDA_ONE_STEP);
    if (check_flag(&flag, "IDASolve", 1)) {
        abandon(s);
        return -1;
    }
    *dt = s->t - before;
    return watchProgress(s, *dt);
}

namespace {

int failed(Solver s)
{
    abandon(s);
    return -1;
}

int writeRateSnapshots(Solver s)
{
    UserData d = s->data;
    return getReactions(d, &s->y, d->rxnROPOutput) == 0 && getSpecies(d, &s->y, d->spROPOutput) == 0 ? 0 : -1;
}

} // namespace

namespace {

// The state and grid a move starts from, to go back to when the restart after it fails.
struct moveOriginTag {
    std::vector<double> y, ydot, x, xOld;
    double position;
};

moveOriginTag moveOrigin(Solver s)
{
    const UserData d = s->data;
    const double* y = N_VGetArrayPointer(s->y);
    const double* ydot = N_VGetArrayPointer(s->ydot);
    const gridTag* g = d->grid;
    return {{y, y + d->neq}, {ydot, ydot + d->neq}, {g->x, g->x + d->npts}, {g->xOld, g->xOld + d->npts},
            g->position};
}

// Puts the state and grid back and restarts the integrator from that state, which was its own.
int returnToOrigin(Solver s, const moveOriginTag& origin)
{
    UserData d = s->data;
    std::copy(origin.y.begin(), origin.y.end(), N_VGetArrayPointer(s->y));
    std::copy(origin.ydot.begin(), origin.ydot.end(), N_VGetArrayPointer(s->ydot));
    std::copy(origin.x.begin(), origin.x.end(), d->grid->x);
    std::copy(origin.xOld.begin(), origin.xOld.end(), d->grid->xOld);
    d->grid->position = origin.position;
    printf("The restart after the move failed: the run goes on from %15.6e s on the grid before the move\n", s->t);
    return reinitialise(s) != 0 ? -1 : 1;
}

} // namespace

int moveFineRegion(Solver s, double centre, double dt)
{
    UserData d = s->data;
    double* y = N_VGetArrayPointer(s->y);
    double* ydot = N_VGetArrayPointer(s->ydot);
    puts("Regridding!");
    printSpaceTimeOutput(s->t, &s->y, d->gridOutput, d);
    const moveOriginTag origin = moveOrigin(s);
    if (regridForSolution(y, d, centre) == -1) return failed(s);
    if (remapState(d, d->grid->xOld, d->grid->x, y, ydot) != 0) return failed(s);
    storeGrid(d->grid->x, d->grid->xOld, d->npts);
    printf("Regrid Complete! Restarting Problem at %15.6e s\n", s->t);
    closeStretch(s);
    if (reinitialise(s) != 0) return -1;
    if (findReinitialisedInitialConditions(s, dt, "Reinitialized! Calculating Initial Conditions:") != 0)
        return returnToOrigin(s, origin);
    if (d->writeEveryRegrid && (writeProfile(s) != 0 || saveRestartFile(s) != 0)) return failed(s);
    return 0;
}

int redistributePoints(Solver s, double dt)
{
    UserData d = s->data;
    double* y = N_VGetArrayPointer(s->y);
    double* ydot = N_VGetArrayPointer(s->ydot);
    if (redistributeState(d, y, ydot) != 0) return failed(s);
    printf("REGRID Complete!Restarting Problem at %15.6e s\n", s->t);
    closeStretch(s);
    if (reinitialise(s) != 0) return -1;
    return reinitialisedInitialConditions(s, dt, "Reinitialized!Calculating Initial Conditions:");
}

void printStatistics(Solver s, int order, double dt, double dxRatio, bool withDt)
{
    long etf = 0, nlsf = 0, nje = 0, nre = 0;
    IDAGetNumErrTestFails(s->mem, &etf);
    IDAGetNumNonlinSolvConvFails(s->mem, &nlsf);
    IDAGetNumJacEvals(s->mem, &nje);
    IDAGetNumLinResEvals(s->mem, &nre);
    printf("etf = %ld ,nlsf= %ld ,J=%ld ,R=%ld ,o=%d ,", etf, nlsf, nje, nre, order);
    printf("Time=%15.6e s,", s->t);
    if (withDt) printf("dt=%15.6e s,", dt);
    printf("frac: %15.6e\n", dxRatio);
}

namespace {

void printLiquidState(Solver s)
{
    UserData d = s->data;
    const double* y = N_VGetArrayPointer(s->y);
    double T1 = y[d->kT], P1 = y[d->kP];
    double x[2];
    surfaceLiquidComposition(d, y, x);
    printf("The Mean Density of Liquid Phase:%6.3e [kg/m^3]\n", getLiquidRho(x, T1, P1));
    printf("The Mean Specific Heat Capacity of Liquid Phase:%6.3e  [J/(kg*K)]\n", getLiquidCp(x, T1, P1));
    printf("The Mean Heat of Evaporation of Liquid Phase:%6.3e  [J/kg]\n", getLiquidHv(x, T1, P1));
    printf("The Bubble Point of the Liquid Phase:%6.3e [K]\n", liquidBubblePoint(d, x, P1));
    printf("Temperature at the liquid/gas phase interface:%6.3e [K]\n\n", T1);
}

} // namespace

double curvaturePosition(const UserDataTag* d, const double* y)
{
    return maxCurvPosition(y, d->kT, d->nvar, d->grid->x, d->npts);
}

void reportDisplacement(const UserDataTag*, const double*, const flameTrackTag* track, double x, double dx,
                        double dxRatio, double)
{
    printf("xOld = %.6f, x = %.6f,", track->xOld, x);
    printf("dx = %.6f, dxMin = %.6f, dxRatio = %.3f\n", dx, track->dxMin, dxRatio);
}

// Half a leastMove ahead of the flame once it has travelled between one and two leastMove.
const moveCheckTag solverMoveCheck = {curvaturePosition, curvaturePosition, reportDisplacement, 1.0, 2.0, 0.0, 1};

namespace {

// The first radial cell relative to the droplet radius; 0 without surface points, and once the
// droplet is nearly gone (a tenth of its initial radius), where placing them again is no longer
// worth a restart.
double surfaceCell(const UserDataTag* d, const double* y)
{
    if (d->grid->surfacePts == 0 || y[d->kR] < 0.1 * d->Rd) return 0.0;
    return (y[d->nvar + d->kR] - y[d->kR]) / y[d->kR];
}

} // namespace

namespace {

// Whether a droplet problem's peak temperature has risen deltaT above initialTemperature.
bool flameBurning(const UserDataTag* d, const double* y)
{
    const double Tmax = maxTemperature(y, d->kT, d->nvar, d->npts);
    return d->problemType >= 2 && Tmax >= d->initialTemperature + d->deltaT &&
           maxTemperatureIndex(y, d->kT, d->nvar, d->npts) > 1;
}

// Temperature structure below this size is what the tolerances leave in a flat profile (a
// hundred times the local error the integrator allows in T), not a front.
double frontNoise(const UserDataTag* d, double T)
{
    return 100.0 * (d->relativeTolerance * std::fabs(T) + d->temperatureTolerance);
}

} // namespace

double burningFlamePosition(const UserDataTag* d, const double* y)
{
    if (flameBurning(d, y)) return d->grid->x[maxTemperatureIndex(y, d->kT, d->nvar, d->npts) - 1];
    return curvaturePosition(d, y);
}

bool frontWorthFollowing(const UserDataTag* d, const double* y, double x, double xOld)
{
    const double* xg = d->grid->x;
    const size_t n = d->npts, p = nearestPoint(xg, n, x), q = nearestPoint(xg, n, xOld);
    const double Tp = y[d->kT + p * d->nvar], Tq = y[d->kT + q * d->nvar];
    if (flameBurning(d, y)) return Tp - Tq >= frontNoise(d, Tp);
    const double reach = d->grid->leastMove;
    const double here = chordDeviation(y, d->kT, d->nvar, xg, n, p, reach);
    return here >= frontNoise(d, Tp) && here >= 2.0 * chordDeviation(y, d->kT, d->nvar, xg, n, q, reach);
}

const moveCheckTag burnMoveCheck = {burningFlamePosition, burningFlamePosition, reportDisplacement, 0.75, HUGE_VAL,
                                    0.0, 1};

void startFlameTrack(Solver s, const moveCheckTag* form, flameTrackTag* track)
{
    UserData d = s->data;
    *track = flameTrackTag{};
    if (!d->adaptiveGrid) return;
    const double* y = N_VGetArrayPointer(s->y);
    track->dxMin = d->grid->leastMove;
    const double x = form->startingPosition(d, y);
    track->xOld = form != &burnMoveCheck || frontWorthFollowing(d, y, x, d->grid->position) ? x : d->grid->position;
    track->startIndex = maxCurvIndex(y, d->kT, d->nvar, d->grid->x, d->npts);
    track->surfaceCell = surfaceCell(d, y);
}

bool moveWanted(const moveCheckTag* form, double dxRatio, double rise)
{
    if (!(dxRatio >= form->lowestRatio && dxRatio <= form->highestRatio)) return false;
    return form->ignitionRise <= 0.0 || rise >= form->ignitionRise;
}

int moveRetryHold(int failedMoves)
{
    return 10 << std::min(std::max(failedMoves - 1, 0), 6);
}

bool flameTravelled(double flame, double flameAtLastMove, double halfWidth)
{
    const double distance = std::fabs(flame - flameAtLastMove);
    return std::isfinite(distance) && halfWidth > 0.0 && distance > burnMoveCheck.lowestRatio * halfWidth;
}

bool surfaceCellDrifted(double cell, double reference)
{
    const double ratio = cell / reference;
    return std::isfinite(ratio) && ratio > 0.0 && (ratio > 1.5 || ratio < 1.0 / 1.5);
}

namespace {

// IDA's own threshold of the relative change of cj that sets up the linear solver again.
const double idaDeltaCj = 0.25;
const double recoveryDeltaCj = 0.9;

} // namespace

void beginMoveRecovery(Solver s, flameTrackTag* track, double dt)
{
    IDASetDeltaCjLSetup(s->mem, recoveryDeltaCj);
    track->recoveringFrom = dt;
}

void endMoveRecovery(Solver s, flameTrackTag* track, double dt)
{
    if (!(track->recoveringFrom > 0.0 && dt >= 0.5 * track->recoveringFrom)) return;
    IDASetDeltaCjLSetup(s->mem, idaDeltaCj);
    track->recoveringFrom = 0.0;
}

int followFlameThroughBurn(Solver s, flameTrackTag* track, double dt, double* dxRatio)
{
    endMoveRecovery(s, track, dt);
    UserData d = s->data;
    const double* y = N_VGetArrayPointer(s->y);
    const double x = burnMoveCheck.flamePosition(d, y), dx = x - track->xOld;
    const double halfWidth = d->grid->leastMove;
    *dxRatio = std::fabs(dx / halfWidth);
    burnMoveCheck.report(d, y, track, x, dx, *dxRatio, NAN);
    if (track->heldSteps > 0) {
        track->heldSteps--;
        return 0;
    }
    const bool front = frontWorthFollowing(d, y, x, track->xOld);
    const bool follow = front && flameTravelled(x, track->xOld, halfWidth);
    if (!follow && !surfaceCellDrifted(surfaceCell(d, y), track->surfaceCell)) return 0;
    // Without a front the surface points are placed again around the fine region where it is.
    const double centre = front ? x + (dx < 0 ? -0.25 : 0.25) * halfWidth : d->grid->position;
    const int moved = moveFineRegion(s, centre, dt);
    if (moved < 0) return -1;
    if (moved > 0) {
        track->heldSteps = moveRetryHold(++track->failedMoves);
        return 0;
    }
    track->failedMoves = 0;
    beginMoveRecovery(s, track, dt);
    // Measured again on the new grid: a locator that reads the same state differently on another
    // grid must not take that for a travelling flame and move back and forth.
    if (front) track->xOld = burnMoveCheck.flamePosition(d, y);
    track->surfaceCell = surfaceCell(d, y);
    return 0;
}

int followFlame(Solver s, const moveCheckTag* form, flameTrackTag* track, double dt, double* dxRatio)
{
    UserData d = s->data;
    const double* y = N_VGetArrayPointer(s->y);
    double x = form->flamePosition(d, y);
    double dx = x - track->xOld;
    int dir = dx * track->dxMin > 0 ? 1 : -1;
    *dxRatio = std::fabs(dx / track->dxMin);
    double Tmax = form->ignitionRise > 0.0 ? maxTemperature(y, d->kT, d->nvar, d->npts) : NAN;
    if (form->report) form->report(d, y, track, x, dx, *dxRatio, Tmax);
    if (!moveWanted(form, *dxRatio, Tmax - d->initialTemperature)) return 0;
    double centre = form->ahead ? x + 0.5 * dir * track->dxMin : x;
    const int moved = moveFineRegion(s, centre, dt);
    if (moved < 0) return -1;
    if (moved == 0) track->xOld = x;
    return 0;
}

bool loopContinues(Solver s)
{
    if (stopRequest()) return false;
    return s->t <= s->tf && N_VGetArrayPointer(s->y)[s->data->kR] > 1e-7;
}

int runTimeLoop(Solver s)
{
    UserData d = s->data;
    flameTrackTag track;
    startFlameTrack(s, &burnMoveCheck, &track);
    resumedFlameTrack(s, &track.xOld, &track.surfaceCell);
    double ignitionTemperature = d->initialTemperature + d->deltaT;
    long n = 0;
    int regridCount = 0, ratesWritten = 0;
    double dxRatio = 0.0;
    while (loopContinues(s)) {
        double dt;
        if (integratorStep(s, &dt) != 0) return -1;
        int order = 0;
        IDAGetCurrentOrder(s->mem, &order);
        // The integrator continues from its own copy of the state: the cleaned values reach
        // the outputs, and the integrator only at a restart after a grid change.
        floorSmallValue(d, &s->y);
        const double* y = N_VGetArrayPointer(s->y);
        double Tmax = maxTemperature(y, d->kT, d->nvar, d->npts);
        printf("Maximum temperature is : %.3f[K] \n", Tmax);
        if (d->adaptiveGrid && d->moveGrid && followFlameThroughBurn(s, &track, dt, &dxRatio) != 0) return -1;
        noteFlameTrack(s, track.xOld, track.surfaceCell);
        printLiquidState(s);
        if (d->JJRG && Tmax >= ignitionTemperature && regridCount < 1) {
            regridCount++;
            if (redistributePoints(s, dt) != 0) return -1;
        }
        if (n % d->nSaves == 0 && !d->writeEveryRegrid && saveProfile(s) != 0) return failed(s);
        if (!ratesWritten && Tmax >= ignitionTemperature) {
            if (writeRateSnapshots(s) != 0) return failed(s);
            ratesWritten = 1;
        }
        if (recordStep(s) != 0) return failed(s);
        printStatistics(s, order, dt, dxRatio, true);
        n++;
    }
    return 0;
}
