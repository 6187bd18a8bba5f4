// Factorisation and solve of the block-tridiagonal solver on random matrices shaped like the
// droplet's iteration matrices. Arguments: block rows, block size, the share of non-zero entries
// of the coupling blocks (per mille), threads and precision (1 single, 0 double). The diagonal blocks carry a share of 1/6, the
// 116-species droplet's (its couplings: 4.5 % and 3.7 %; the shipped example: 10 x 10 blocks,
// 29-38 %).
#include "linalg/blockTridiagonal.h"

#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <nvector/nvector_serial.h>

namespace {

// Random entries at random places with the given share per block; the diagonal of every
// diagonal block is full and of the order of its column, so that pivoting still swaps rows.
void fillMatrix(SUNMatrix A, double couplingShare)
{
    const int blocks = static_cast<int>(SUNBlockTridiagonalMatrix_Blocks(A));
    const int n = static_cast<int>(SUNBlockTridiagonalMatrix_BlockSize(A));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> entry(-1.0, 1.0), chance(0.0, 1.0);
    SUNMatZero(A);
    for (int i = 0; i < blocks; i++)
        for (int offset = -1; offset <= 1; offset++) {
            if (i + offset < 0 || i + offset >= blocks) continue;
            double* b = SUNBlockTridiagonalMatrix_Block(A, i, offset);
            const double share = offset == 0 ? 1.0 / 6.0 : couplingShare;
            for (int k = 0; k < n * n; k++)
                if (chance(rng) < share) b[k] = entry(rng);
            if (offset == 0)
                for (int k = 0; k < n; k++) b[k * n + k] = 0.3 * n * share * entry(rng) + 1e-3;
        }
}

struct problemTag {
    SUNContext ctx = nullptr;
    SUNMatrix jacobian = nullptr, A = nullptr;
    N_Vector x = nullptr, b = nullptr;
    SUNLinearSolver S = nullptr;
};

problemTag makeProblem(const benchmark::State& state)
{
    problemTag p;
    SUNContext_Create(nullptr, &p.ctx);
    p.jacobian = SUNBlockTridiagonalMatrix(state.range(0), state.range(1), p.ctx);
    fillMatrix(p.jacobian, static_cast<double>(state.range(2)) / 1000.0);
    p.A = SUNMatClone(p.jacobian);
    p.x = N_VNew_Serial(state.range(0) * state.range(1), p.ctx);
    p.b = N_VClone(p.x);
    N_VConst(1.0, p.b);
    p.S = SUNLinSol_BlockTridiagonal(p.x, p.A, p.ctx);
    SUNLinSol_BlockTridiagonalSetThreads(p.S, static_cast<int>(state.range(3)));
    SUNLinSol_BlockTridiagonalSetSinglePrecision(p.S, state.range(4) != 0);
    SUNLinSolInitialize(p.S);
    return p;
}

void freeProblem(problemTag* p)
{
    SUNLinSolFree(p->S);
    N_VDestroy(p->x);
    N_VDestroy(p->b);
    SUNMatDestroy(p->A);
    SUNMatDestroy(p->jacobian);
    SUNContext_Free(&p->ctx);
}

// The factorisation; the copy of the Jacobian it works on in place is not timed.
void BM_Factor(benchmark::State& state)
{
    problemTag p = makeProblem(state);
    for (auto _ : state) {
        state.PauseTiming();
        SUNMatCopy(p.jacobian, p.A);
        state.ResumeTiming();
        if (SUNLinSolSetup(p.S, p.A) != SUNLS_SUCCESS) state.SkipWithError("singular benchmark matrix");
    }
    freeProblem(&p);
}

// One solve on the factors, as each Newton iteration makes.
void BM_Solve(benchmark::State& state)
{
    problemTag p = makeProblem(state);
    SUNMatCopy(p.jacobian, p.A);
    if (SUNLinSolSetup(p.S, p.A) != SUNLS_SUCCESS) state.SkipWithError("singular benchmark matrix");
    for (auto _ : state) {
        SUNLinSolSolve(p.S, p.A, p.x, p.b, 0.0);
        benchmark::DoNotOptimize(N_VGetArrayPointer(p.x));
    }
    freeProblem(&p);
}

// The same after the caches have been filled with other data, as by the residual evaluations
// between the integrator's solves.
void BM_SolveCold(benchmark::State& state)
{
    problemTag p = makeProblem(state);
    SUNMatCopy(p.jacobian, p.A);
    if (SUNLinSolSetup(p.S, p.A) != SUNLS_SUCCESS) state.SkipWithError("singular benchmark matrix");
    std::vector<double> other(8 << 20, 1.0);
    for (auto _ : state) {
        state.PauseTiming();
        for (double& v : other) v *= 0.5;
        benchmark::DoNotOptimize(other.data());
        state.ResumeTiming();
        SUNLinSolSolve(p.S, p.A, p.x, p.b, 0.0);
        benchmark::DoNotOptimize(N_VGetArrayPointer(p.x));
    }
    freeProblem(&p);
}

void shapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"blocks", "n", "permille", "threads", "single"});
    for (int single : {0, 1}) {
        for (int permille : {37, 45, 100, 200, 600}) b->Args({125, 120, permille, 1, single});
        for (int permille : {45, 600})
            for (int threads : {2, 4}) b->Args({125, 120, permille, threads, single});
        // the 116-species droplet on 250 points, on up to 8 threads; AramcoMech 1.3 on 413
        for (int threads : {1, 2, 4, 8}) b->Args({250, 120, 45, threads, single});
        for (int threads : {1, 2, 4, 8}) b->Args({413, 257, 20, threads, single});
        for (int n : {32, 48, 64, 96})
            for (int threads : {2, 4}) b->Args({125, n, 600, threads, single});
        for (int n : {8, 10, 12, 16, 20, 24, 32}) {
            for (int permille : {300, 500, 1000}) b->Args({413, n, permille, 1, single});
            b->Args({413, n, 300, 2, single});
        }
    }
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_Factor)->Apply(shapes);
BENCHMARK(BM_Solve)->Apply(shapes);
BENCHMARK(BM_SolveCold)->Apply(shapes);

// As the solver program: the linear algebra on the calling thread.
int main(int argc, char** argv)
{
    useSerialBlas();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
