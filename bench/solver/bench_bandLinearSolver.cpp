// Factor-and-solve cost of the LAPACK band solver against SUNDIALS' own band solver, on the
// Jacobian shape of the droplet example: nvar = 10 unknowns per point, mu = ml = 2 nvar,
// stored upper bandwidth 4 nvar. Argument: number of grid points.
#include "linalg/bandLinearSolver.h"

#include <random>

#include <benchmark/benchmark.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_band.h>
#include <sunmatrix/sunmatrix_band.h>

namespace {

const sunindextype kNvar = 10;

using SolverFactory = SUNLinearSolver (*)(N_Vector, SUNMatrix, SUNContext);

// Random band entries with a diagonal of the same order as a row's off-diagonal sum, so that
// partial pivoting still swaps rows now and then.
void fillBand(SUNMatrix A)
{
    const sunindextype n = SM_COLUMNS_B(A), mu = SM_UBAND_B(A), ml = SM_LBAND_B(A);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    for (sunindextype j = 0; j < n; ++j)
        for (sunindextype i = std::max<sunindextype>(0, j - mu); i <= std::min(n - 1, j + ml); ++i)
            SM_ELEMENT_B(A, i, j) = (i == j ? 0.2 * (mu + ml) : 1.0) * entry(rng);
}

// With refactor, one integrator cycle: a fresh Jacobian, its factorisation and one solve (the
// copy of the Jacobian stands in for the integrator's refill and is timed by BM_JacobianCopy).
// Without, one more Newton iteration on the factors already held.
void runSolver(benchmark::State& state, SolverFactory makeSolver, bool refactor)
{
    SUNContext ctx = nullptr;
    SUNContext_Create(nullptr, &ctx);
    const sunindextype n = kNvar * state.range(0), mu = 2 * kNvar, ml = 2 * kNvar;
    SUNMatrix jacobian = SUNBandMatrixStorage(n, mu, ml, mu + ml, ctx);
    fillBand(jacobian);
    SUNMatrix A = SUNMatClone(jacobian);
    N_Vector x = N_VNew_Serial(n, ctx), b = N_VClone(x);
    N_VConst(1.0, b);
    SUNLinearSolver S = makeSolver(x, A, ctx);
    SUNLinSolInitialize(S);
    SUNMatCopy(jacobian, A);
    if (SUNLinSolSetup(S, A) != SUNLS_SUCCESS) state.SkipWithError("singular benchmark matrix");
    for (auto _ : state) {
        if (refactor) {
            SUNMatCopy(jacobian, A);
            SUNLinSolSetup(S, A);
        }
        SUNLinSolSolve(S, A, x, b, 0.0);
        benchmark::DoNotOptimize(N_VGetArrayPointer(x));
    }
    state.counters["neq"] = static_cast<double>(n);
    SUNLinSolFree(S);
    N_VDestroy(x);
    N_VDestroy(b);
    SUNMatDestroy(A);
    SUNMatDestroy(jacobian);
    SUNContext_Free(&ctx);
}

void BM_SetupSolve_LapackBand(benchmark::State& state) { runSolver(state, SUNLinSol_LapackBand, true); }
void BM_SetupSolve_SundialsBand(benchmark::State& state) { runSolver(state, SUNLinSol_Band, true); }
void BM_Solve_LapackBand(benchmark::State& state) { runSolver(state, SUNLinSol_LapackBand, false); }
void BM_Solve_SundialsBand(benchmark::State& state) { runSolver(state, SUNLinSol_Band, false); }

// The copy alone, to subtract from the figures above.
void BM_JacobianCopy(benchmark::State& state)
{
    SUNContext ctx = nullptr;
    SUNContext_Create(nullptr, &ctx);
    const sunindextype n = kNvar * state.range(0);
    SUNMatrix jacobian = SUNBandMatrixStorage(n, 2 * kNvar, 2 * kNvar, 4 * kNvar, ctx);
    fillBand(jacobian);
    SUNMatrix A = SUNMatClone(jacobian);
    for (auto _ : state) {
        SUNMatCopy(jacobian, A);
        benchmark::DoNotOptimize(SM_DATA_B(A));
    }
    SUNMatDestroy(A);
    SUNMatDestroy(jacobian);
    SUNContext_Free(&ctx);
}

}  // namespace

BENCHMARK(BM_SetupSolve_LapackBand)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupSolve_SundialsBand)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Solve_LapackBand)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Solve_SundialsBand)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JacobianCopy)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
