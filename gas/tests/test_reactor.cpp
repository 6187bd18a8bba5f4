// The homogeneous reactor: its Jacobian against difference quotients of its rates, its end
// state against equilibrium, an exactly solvable first-order decay, the option checks and the
// command-line tool.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../src/reactor_equations.h"
#include "gas/reactor.h"
#include "reactorChecks.h"
#include "scratchFile.h"
#include "toolRun.h"

namespace {

const std::string forms = std::string(GAS_TEST_DATA) + "/reaction-forms.yaml";
const std::string hydrogen = std::string(GAS_TEST_DATA) + "/h2-air-reversible.yaml";
const std::string global = std::string(GAS_MECHANISMS) + "/propane-heptane-global.yaml";

struct JacobianCase {
    std::string mechanism, X;
    double T;
    gas::ReactorKind kind;
};

// Every reaction form of the library (falloff, Troe, SRI, pressure tables, Chebyshev,
// fractional orders), both kinds, at states with every species present.
TEST(ReactorEquations, JacobianMatchesDifferenceQuotients)
{
    const std::vector<JacobianCase> cases = {
        {forms, "H:0.1,O:0.05,H2:1,O2:1,OH:0.1,HO2:0.02,H2O:0.5,AR:2,N2:1", 1400.0,
         gas::ReactorKind::ConstantPressure},
        {forms, "H:0.1,O:0.05,H2:1,O2:1,OH:0.1,HO2:0.02,H2O:0.5,AR:2,N2:1", 900.0,
         gas::ReactorKind::ConstantVolume},
        {global, "C3H8:0.3,nC7H16:0.2,O2:1,N2:3.76,H2O:0.2,CO2:0.1", 1600.0,
         gas::ReactorKind::ConstantPressure},
        {global, "C3H8:0.3,nC7H16:0.2,O2:1,N2:3.76,H2O:0.2,CO2:0.1", 1600.0,
         gas::ReactorKind::ConstantVolume},
    };
    for (const JacobianCase& c : cases) {
        gas::IdealGasMix g(c.mechanism);
        g.setState_TPX(c.T, 2.0e5, c.X);
        gas::ReactorEquations eq(g, c.kind);
        const std::size_t n = eq.size();
        std::vector<double> y(n), jac(n * n), up(n), down(n);
        y[0] = g.temperature();
        g.getMassFractions(y.data() + 1);
        eq.jacobian(y.data(), jac.data());
        for (std::size_t j = 0; j < n; ++j) {
            std::vector<double> yj = y;
            const double h = j == 0 ? 1e-3 : 1e-7 * std::max(y[j], 1e-3);
            yj[j] = y[j] + h;
            eq.rates(yj.data(), up.data());
            yj[j] = y[j] - h;
            eq.rates(yj.data(), down.data());
            for (std::size_t i = 0; i < n; ++i) {
                const double quotient = (up[i] - down[i]) / (2.0 * h);
                EXPECT_NEAR(jac[j * n + i], quotient, 1e-5 * std::fabs(quotient) + 1e-8)
                    << c.mechanism << " kind " << static_cast<int>(c.kind) << " d f" << i
                    << " / d y" << j;
            }
        }
    }
}

// A closed adiabatic reactor ends at the equilibrium of its fixed pair: HP or UV.
TEST(Reactor, EndStateIsEquilibriumOfItsKind)
{
    expectEndsAtEquilibrium(hydrogen, 1000.0, 101325.0, "H2:2,O2:1,N2:3.76", 1.0);
}

// A mechanism of species made of argon atoms with constant cp/R and enthalpy h/R [K] at 0 K,
// the reactions given as YAML text; its state at 1000 K, 1 atm, X of the first species 1.
struct ArgonSpecies {
    const char* name;
    int atoms;
    double cpR, hR;
};

std::string argonMechanism(const std::vector<ArgonSpecies>& species, const std::string& reactions)
{
    std::string names, entries;
    for (const ArgonSpecies& s : species) {
        names += std::string(names.empty() ? "" : ", ") + s.name;
        entries += "- name: " + std::string(s.name) + "\n  composition: {Ar: " + std::to_string(s.atoms)
                   + "}\n  thermo: {model: NASA7, temperature-ranges: [200.0, 6000.0],\n           data: [["
                   + std::to_string(s.cpR) + ", 0.0, 0.0, 0.0, 0.0, " + std::to_string(s.hR) + ", 0.0]]}\n";
    }
    return "phases:\n- name: gas\n  thermo: ideal-gas\n  elements: [Ar]\n  species: [" + names
           + "]\n  kinetics: gas\n  reactions: all\n  state: {T: 1000.0, P: 1 atm, X: {" + species[0].name
           + ": 1.0}}\nspecies:\n" + entries + "reactions:\n" + reactions;
}

// A => B, first order with a constant rate constant, both species of the same constant cp:
// Y_A = exp(-k t) and T = T0 + (1 - Y_A) q / cp exactly. The heat release rate is largest at
// the start, so there is no ignition delay.
TEST(Reactor, FirstOrderDecayFollowsTheExactSolution)
{
    const std::string yaml = argonMechanism({{"A", 1, 3.5, 1000.0}, {"B", 1, 3.5, 0.0}},
                                            "- equation: A => B\n  rate-constant: {A: 1000.0, b: 0.0, Ea: 0.0}\n");
    const std::string path = writeScratch("decay.yaml", yaml);
    for (const auto kind : {gas::ReactorKind::ConstantPressure, gas::ReactorKind::ConstantVolume}) {
        gas::IdealGasMix g(path);
        g.setState_TPX(1000.0, 101325.0, "A:1");
        gas::ReactorOptions o;
        o.kind = kind;
        o.endTime = 5e-3;
        const gas::ReactorResult r = gas::runReactor(g, o);
        // q / cp in K: (h_A - h_B) / R = 1000 K over cp/R (cv/R = cp/R - 1 at constant volume)
        const double rise = 1000.0 / (kind == gas::ReactorKind::ConstantPressure ? 3.5 : 2.5);
        for (std::size_t i = 0; i < r.t.size(); ++i) {
            const double yA = std::exp(-1000.0 * r.t[i]);
            EXPECT_NEAR(r.Y[i * 2], yA, 1e-7) << "t = " << r.t[i];
            EXPECT_NEAR(r.T[i], 1000.0 + (1.0 - yA) * rise, 1e-4) << "t = " << r.t[i];
        }
        const double pressureRatio = kind == gas::ReactorKind::ConstantPressure ? 1.0 : r.T.back() / 1000.0;
        EXPECT_NEAR(r.P.back(), 101325.0 * pressureRatio, 1e-6 * 101325.0);
        EXPECT_TRUE(std::isnan(r.delay));
    }
}

// A radical the integrator has carried below zero, in cool gas where its recombination
// (2 R => R2, 1e13 cm^3/(mol s)) outpaces its first-order loss (R => N, 10/s) from a mass
// fraction of about -2e-8 on: with the law of mass action as it stands the product of the two
// negative factors is positive, the recombination consumes what is missing, the deficit grows
// without bound and the integrator fails within microseconds; guarded, both reactions restore it.
TEST(Reactor, RadicalBelowZeroIsRestoredNotRunAway)
{
    const std::string yaml = argonMechanism({{"N", 1, 2.5, 0.0}, {"R", 1, 2.5, 0.0}, {"R2", 2, 5.0, 0.0}},
                                            "- equation: 2 R => R2\n  rate-constant: {A: 1.0e+13, b: 0.0, Ea: 0.0}\n"
                                            "- equation: R => N\n  rate-constant: {A: 10.0, b: 0.0, Ea: 0.0}\n");
    const std::string path = writeScratch("recombination.yaml", yaml);
    gas::IdealGasMix g(path);
    const double Y[3] = {1.0 + 1e-6, -1e-6, 0.0}; // N, R, R2
    g.setTemperature(450.0);
    g.setMassFractions_NoNorm(Y);
    g.setPressure(101325.0);
    gas::ReactorOptions o;
    o.endTime = 1.0;
    o.absoluteTolerance = 1e-14;
    const gas::ReactorResult r = gas::runReactor(g, o);
    for (std::size_t i = 1; i < r.t.size(); ++i)
        EXPECT_LE(std::fabs(r.Y[i * 3 + 1]), std::fabs(r.Y[(i - 1) * 3 + 1]) + 1e-12) << "t = " << r.t[i];
    EXPECT_LT(std::fabs(r.Y[(r.t.size() - 1) * 3 + 1]), 1e-9);
    EXPECT_NEAR(r.T.back(), 450.0, 1e-6);
}

// The species criterion finds an intermediate's peak between the start and the end; the
// temperature criterion lies close to it for a chain-branching ignition.
TEST(Reactor, SpeciesPeakCriterionFindsTheRadicalMaximum)
{
    gas::IdealGasMix g(hydrogen);
    g.setState_TPX(1100.0, 101325.0, "H2:2,O2:1,N2:3.76");
    gas::ReactorOptions o;
    o.endTime = 2e-3;
    const double byTemperature = gas::runReactor(g, o).delay;
    g.setState_TPX(1100.0, 101325.0, "H2:2,O2:1,N2:3.76");
    o.delaySpecies = "HO2";
    const gas::ReactorResult r = gas::runReactor(g, o);
    EXPECT_EQ(r.criterion, "max Y_HO2");
    const std::size_t k = g.speciesIndex("HO2");
    double best = 0.0, at = 0.0;
    for (std::size_t i = 0; i < r.t.size(); ++i)
        if (r.Y[i * r.nSpecies + k] > best) {
            best = r.Y[i * r.nSpecies + k];
            at = r.t[i];
        }
    EXPECT_GT(r.delay, 0.0);
    EXPECT_NEAR(r.delay, at, 0.02 * at);
    EXPECT_NEAR(r.delay, byTemperature, 0.2 * byTemperature);
}

TEST(Reactor, UnusableOptionsAreRefused)
{
    gas::IdealGasMix g(hydrogen);
    g.setState_TPX(1000.0, 101325.0, "H2:2,O2:1,N2:3.76");
    EXPECT_THROW(gas::reactorKind("isochoric"), gas::GasError);
    EXPECT_EQ(gas::reactorKind("volume"), gas::ReactorKind::ConstantVolume);
    const auto refused = [&](auto change) {
        gas::ReactorOptions o;
        change(o);
        EXPECT_THROW(gas::runReactor(g, o), gas::GasError);
    };
    refused([](gas::ReactorOptions& o) { o.endTime = 0.0; });
    refused([](gas::ReactorOptions& o) { o.endTime = NAN; });
    refused([](gas::ReactorOptions& o) { o.relativeTolerance = -1.0; });
    refused([](gas::ReactorOptions& o) { o.delaySpecies = "CH4"; });
    refused([](gas::ReactorOptions& o) { o.maxSteps = 3; });
}

// The tool prints the delay and the end state; unusable input gives one line and status 2.
TEST(Gasreactor, PrintsDelayAndEndStateOrRefusesWithStatusTwo)
{
    const std::string state = hydrogen + " --T 1000 --P 101325 --X H2:2,O2:1,N2:3.76";
    const Outcome r = runTool(GASREACTOR, state + " --kind volume --end-time 1e-2");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"kind: volume\n", "ignition delay [s] (max dT/dt): ",
                             "end state at t = 1.000000e-02 s: T = ", "  H2O "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    for (const std::string& bad : {state + " --kind isochoric", state + " --end-time -1",
                                   state + " --delay-species CH4", hydrogen + " --T 1000",
                                   state + " --rtol x"}) {
        const Outcome b = runTool(GASREACTOR, bad);
        EXPECT_EQ(b.status, 2) << bad;
        EXPECT_TRUE(b.out.empty()) << bad;
        EXPECT_EQ(b.err.rfind("gasreactor: ", 0), 0u) << b.err;
    }
    EXPECT_EQ(runTool(GASREACTOR, "--help").status, 0);
}

} // namespace
