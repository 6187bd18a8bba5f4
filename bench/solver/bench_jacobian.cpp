// One run of the droplet problem in the working directory (input.dat and what it names), as the
// solver program integrates it but without its output files, with the integrator's work counted
// over every re-initialisation and the wall time split into residuals, Jacobians,
// factorisations and solves. Prints one line of key=value pairs.
//
// The residual reaches the integrator through the driver; the program is linked with the
// residual's symbol wrapped, so that every call is timed. The residual calls of the integrator's
// difference-quotient Jacobians count as Jacobian time, in proportion to their number.
#include <chrono>
#include <cstdio>

#include <sys/resource.h>

#include <ida/ida.h>

#include "grid/frontLocators.h"
#include "linalg/blockTridiagonal.h"
#include "linalg/refinedBlockSolver.h"
#include "model/classification.h"
#include "model/jacobian.h"
#include "run/driver.h"
#include "run/hygiene.h"
#include "run/timeLoop.h"
#include "setup/initialState.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double residualSeconds = 0.0;

} // namespace

// The residual as the linker's --wrap of its symbol names it.
extern "C" int __real__Z7residuedP17_generic_N_VectorS0_S0_Pv(double t, N_Vector y, N_Vector yp, N_Vector r,
                                                                void* data);
extern "C" int __wrap__Z7residuedP17_generic_N_VectorS0_S0_Pv(double t, N_Vector y, N_Vector yp, N_Vector r,
                                                                void* data)
{
    Clock::time_point start = Clock::now();
    int status = __real__Z7residuedP17_generic_N_VectorS0_S0_Pv(t, y, yp, r, data);
    residualSeconds += seconds(start);
    return status;
}

namespace {

// Integrator counters; they restart at every re-initialisation.
struct countsTag {
    long steps, newton, convergenceFailures, errorTestFailures, jacobians, residuals, jacobianResiduals;
};

countsTag readCounts(void* mem)
{
    countsTag c{};
    IDAGetNumSteps(mem, &c.steps);
    IDAGetNumNonlinSolvIters(mem, &c.newton);
    IDAGetNumNonlinSolvConvFails(mem, &c.convergenceFailures);
    IDAGetNumErrTestFails(mem, &c.errorTestFailures);
    IDAGetNumJacEvals(mem, &c.jacobians);
    IDAGetNumResEvals(mem, &c.residuals);
    IDAGetNumLinResEvals(mem, &c.jacobianResiduals);
    return c;
}

void add(countsTag* total, const countsTag& c)
{
    total->steps += c.steps;
    total->newton += c.newton;
    total->convergenceFailures += c.convergenceFailures;
    total->errorTestFailures += c.errorTestFailures;
    total->jacobians += c.jacobians;
    total->residuals += c.residuals;
    total->jacobianResiduals += c.jacobianResiduals;
}

struct timersTag {
    double jacobian, factorisation, solve;
    SUNLinearSolver linearSolver;
    int (*setup)(SUNLinearSolver, SUNMatrix);
    int (*solveOp)(SUNLinearSolver, SUNMatrix, N_Vector, N_Vector, realtype);
} timers;

int timedJacobian(double t, double cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J, void* data, N_Vector t1,
                  N_Vector t2, N_Vector t3)
{
    Clock::time_point start = Clock::now();
    int status = structuredJacobian(t, cj, y, yp, r, J, data, t1, t2, t3);
    timers.jacobian += seconds(start);
    return status;
}

int timedSetup(SUNLinearSolver S, SUNMatrix A)
{
    Clock::time_point start = Clock::now();
    int status = timers.setup(S, A);
    timers.factorisation += seconds(start);
    return status;
}

int timedSolve(SUNLinearSolver S, SUNMatrix A, N_Vector x, N_Vector b, realtype tol)
{
    Clock::time_point start = Clock::now();
    int status = timers.solveOp(S, A, x, b, tol);
    timers.solve += seconds(start);
    return status;
}

void installTimers(Solver s)
{
    timers.linearSolver = s->LS;
    timers.setup = s->LS->ops->setup;
    timers.solveOp = s->LS->ops->solve;
    s->LS->ops->setup = timedSetup;
    s->LS->ops->solve = timedSolve;
    if (s->data->jacobian == structuredJacobianKind) IDASetJacFn(s->mem, timedJacobian);
}

} // namespace

int main()
{
    useSerialBlas(); // as the solver program does first
    SolverTag s = {};
    Clock::time_point start = Clock::now();
    if (loadProblem(&s) != 0) return 1;
    if (setInitialCondition(&s.y, &s.ydot, s.data) == -1) return 1;
    setAlgebraicVariables(&s.id, s.data);
    s.t = s.data->tNow;
    s.tf = s.data->finalTime;
    if (setUpIntegrator(&s) != 0) return 1;
    installTimers(&s);
    if (startUpInitialConditions(&s) != 0) return 1;

    UserData d = s.data;
    flameTrackTag track;
    startFlameTrack(&s, &solverMoveCheck, &track);
    countsTag total{}, last{};
    double peak = 0.0, ignition = -1.0, dxRatio = 0.0;
    const double R0 = N_VGetArrayPointer(s.y)[d->kR];
    const double farFieldT0 = N_VGetArrayPointer(s.y)[(d->npts - 1) * d->nvar + d->kT];
    const double ignitionTemperature = d->initialTemperature + d->deltaT;
    while (loopContinues(&s)) {
        double dt;
        if (integratorStep(&s, &dt) != 0) return 1;
        floorSmallValue(d, &s.y);
        const double Tmax = maxTemperature(N_VGetArrayPointer(s.y), d->kT, d->nvar, d->npts);
        if (Tmax > peak) peak = Tmax;
        if (ignition < 0.0 && Tmax >= ignitionTemperature) ignition = s.t;
        last = readCounts(s.mem);
        if (d->adaptiveGrid && d->moveGrid) {
            if (followFlame(&s, &solverMoveCheck, &track, dt, &dxRatio) != 0) return 1;
            countsTag now = readCounts(s.mem);
            if (now.steps < last.steps) { // re-initialised: the counters restart
                add(&total, last);
                last = now;
            }
        }
    }
    add(&total, last);
    const double wall = seconds(start);
    const long calls = total.residuals + total.jacobianResiduals;
    const double jacobianShare = calls > 0 ? double(total.jacobianResiduals) / double(calls) : 0.0;
    // The state at the final time itself, so that both paths compare at the same time.
    if (s.t > s.tf) IDAGetDky(s.mem, s.tf, 0, s.res);
    const double* state = N_VGetArrayPointer(s.t > s.tf ? s.res : s.y);
    const double R = state[d->kR];
    const double farFieldT = state[(d->npts - 1) * d->nvar + d->kT];
    const refinementCountsTag refined = d->blockSolverPrecision == mixedPrecisionKind
                                            ? SUNLinSol_RefinedBlockTridiagonalCounts(timers.linearSolver)
                                            : refinementCountsTag{};
    const bool structured = d->jacobian == structuredJacobianKind;
    const double jacobianTime = structured ? timers.jacobian : jacobianShare * residualSeconds;
    const double residualTime = structured ? residualSeconds : (1.0 - jacobianShare) * residualSeconds;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    printf("wall=%.2f steps=%ld jacobians=%ld newton=%ld convfails=%ld errfails=%ld residuals=%ld "
           "t_residual=%.2f t_jacobian=%.2f t_factor=%.2f t_solve=%.2f ignition=%.6e peakT=%.2f farT0=%.3f farT=%.3f d2=%.6f "
           "npts=%zu nvar=%zu solves=%ld substitutions=%ld products=%ld doubleFactors=%ld peakMB=%.0f\n",
           wall, total.steps, total.jacobians, total.newton, total.convergenceFailures, total.errorTestFailures,
           calls, residualTime, jacobianTime,
           timers.factorisation, timers.solve, ignition, peak, farFieldT0, farFieldT, (R / R0) * (R / R0), d->npts, d->nvar,
           refined.solves, refined.substitutions, refined.products, refined.doubleFactorisations,
           static_cast<double>(usage.ru_maxrss) / 1024.0);
    shutDown(&s);
    return 0;
}
