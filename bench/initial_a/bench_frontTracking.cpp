// Cost of the per-step locators and of one grid move's transfer at solver-like sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "grid/frontLocators.h"
#include "grid/solutionTransfer.h"

namespace {

const size_t nvar = 10, kR = 0, kT = 1;

struct ProfileTag {
    std::vector<double> x, shifted, y, ydot;
};

ProfileTag profile(size_t n) {
    ProfileTag p;
    for (size_t i = 0; i < n; i++) {
        const double xi = static_cast<double>(i) / (n - 1);
        p.x.push_back(xi);
        p.shifted.push_back(std::pow(xi, 1.1));
        for (size_t k = 0; k < nvar; k++)
            p.y.push_back(k == kT ? 300 + 1500 * std::tanh(30 * (xi - 0.4)) : xi + k);
    }
    p.ydot = p.y;
    return p;
}

void BM_maxCurvPosition(benchmark::State& state) {
    const size_t n = state.range(0);
    const ProfileTag p = profile(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(maxCurvPosition(p.y.data(), kT, nvar, p.x.data(), n));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_maxCurvPosition)->Arg(200)->Arg(1000);

void BM_maxTemperature(benchmark::State& state) {
    const size_t n = state.range(0);
    const ProfileTag p = profile(n);
    for (auto _ : state) benchmark::DoNotOptimize(maxTemperature(p.y.data(), kT, nvar, n));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_maxTemperature)->Arg(200)->Arg(1000);

void BM_updateSolution(benchmark::State& state) {
    const size_t n = state.range(0);
    ProfileTag p = profile(n);
    for (auto _ : state) {
        // Alternate directions so the state stays bounded over many iterations.
        updateSolution(p.y.data(), p.ydot.data(), nvar, p.x.data(), p.shifted.data(), n);
        updateSolution(p.y.data(), p.ydot.data(), nvar, p.shifted.data(), p.x.data(), n);
    }
    state.SetItemsProcessed(state.iterations() * 2 * n * nvar);
}
BENCHMARK(BM_updateSolution)->Arg(200)->Arg(1000);

void BM_REGRID(benchmark::State& state) {
    const size_t n = state.range(0);
    UserDataTag data{};
    data.npts = n;
    data.nvar = nvar;
    data.kR = kR;
    data.kT = kT;
    data.PCAD = 0.75;
    data.RGTC = 1.0;
    const ProfileTag start = profile(n);
    ProfileTag p = start;
    for (auto _ : state) {
        state.PauseTiming();
        p.y = start.y;
        p.ydot = start.ydot;
        state.ResumeTiming();
        REGRID(p.y.data(), p.ydot.data(), &data);
    }
}
BENCHMARK(BM_REGRID)->Arg(200)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
