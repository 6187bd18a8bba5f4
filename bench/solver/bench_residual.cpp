// Cost of one residual evaluation on the droplet example's initial state, and of the property
// work inside it timed on its own on the same state: the thermochemistry of every point, the
// transport of every face and the liquid properties at the surface. Each component reports its
// share of the residual ("share").
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>
#include <gas/IdealGasMix.h>

#include "linalg/solution.h"
#include "model/classification.h"
#include "model/gasState.h"
#include "model/liquidProperties.h"
#include "model/residue.h"
#include "problem/UserData.h"
#include "setup/initialState.h"
#include "setup/problemSetup.h"

namespace fs = std::filesystem;

namespace {

// The example loaded once in a scratch directory; its console output is kept off the report.
struct Example {
    UserData data = nullptr;
    N_Vector y = nullptr, ydot = nullptr, id = nullptr, res = nullptr, atolv = nullptr, constraints = nullptr;
    double residualSeconds = 0.0; // per call, measured by BM_Residual
};

Example example;

bool loadExample()
{
    fs::path scratch = fs::temp_directory_path() / ("bench-residual-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    for (const char* name : {"input.dat", "initialCondition.dat"})
        fs::copy_file(fs::path(EXAMPLE_DIR) / name, scratch / name, fs::copy_options::overwrite_existing);
    fs::copy_file(MECHANISM_FILE, scratch / "propane-heptane-global.yaml", fs::copy_options::overwrite_existing);
    fs::path previous = fs::current_path();
    fs::current_path(scratch);

    fflush(stdout);
    int console = dup(STDOUT_FILENO);
    if (!freopen("/dev/null", "w", stdout)) return false;
    FILE* input = fopen("input.dat", "r");
    Example& e = example;
    e.data = input ? allocateUserData(input) : nullptr;
    if (input) fclose(input);
    bool ok = e.data
              && allocateSolution(e.data->neq, &e.y, &e.ydot, &e.id, &e.res, &e.atolv, &e.constraints) == 0
              && setInitialCondition(&e.y, &e.ydot, e.data) == 0;
    if (ok) setAlgebraicVariables(&e.id, e.data);
    fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    fs::current_path(previous);
    fs::remove_all(scratch);
    return ok;
}

const double* state() { return N_VGetArrayPointer(example.y); }

// Runs work once per iteration and reports it per grid point and as a share of the residual.
template <typename Work>
void measure(benchmark::State& s, Work work, bool isResidual = false)
{
    const size_t npts = example.data->npts;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : s) work();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double perCall = seconds / double(s.iterations());
    if (isResidual) example.residualSeconds = perCall;
    s.counters["us_per_point"] = 1e6 * perCall / double(npts);
    if (example.residualSeconds > 0.0) s.counters["share"] = perCall / example.residualSeconds;
}

void BM_Residual(benchmark::State& s)
{
    measure(
        s, [] { benchmark::DoNotOptimize(residue(0.0, example.y, example.ydot, example.res, example.data)); },
        true);
}

// setGas and the thermochemistry the residual reads at every point.
void BM_Chemistry(benchmark::State& s)
{
    UserData d = example.data;
    std::vector<double> omega(d->nsp), hRT(d->nsp), cpR(d->nsp);
    measure(s, [&] {
        for (size_t i = 1; i <= d->npts; i++) {
            setGas(d, state(), i);
            benchmark::DoNotOptimize(d->gas->density() + d->gas->cp_mass());
            d->gas->getNetProductionRates(omega.data());
            d->gas->getEnthalpy_RT(hRT.data());
            d->gas->getCp_R(cpR.data());
        }
    });
}

// Face states, conductivities and species fluxes of every face.
void BM_Transport(benchmark::State& s)
{
    UserData d = example.data;
    std::vector<double> fluxes(d->nsp);
    measure(s, [&] {
        double rho, lambda;
        for (size_t i = 1; i < d->npts; i++) getTransport(d, state(), i, &rho, &lambda, fluxes.data());
        benchmark::DoNotOptimize(fluxes.data());
    });
}

// The four liquid property functions (five library calls) at the surface state.
void BM_Liquid(benchmark::State& s)
{
    UserData d = example.data;
    measure(s, [&] {
        double T = state()[d->kT], P = state()[d->kP];
        const double* x = d->dropletComposition;
        benchmark::DoNotOptimize(getLiquidCp(x, T, P) + getLiquidHv(x, T, P) + getLiquidRho(x, T, P)
                                 + getLiquidMaxT(x, P));
    });
}

} // namespace

BENCHMARK(BM_Residual)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chemistry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transport)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Liquid)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (!loadExample()) {
        fprintf(stderr, "cannot load the droplet example\n");
        return 1;
    }
    printf("droplet example: %zu points, %zu species\n", example.data->npts, example.data->nsp);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
