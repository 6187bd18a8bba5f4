// Propane + n-heptane: fugacity derivatives, bubble and dew points against the pure-fluid limits,
// liquid properties between those of the pure fluids, and the result cache.
#include "liquid/liquid.h"
#include "liquid/mixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace liquid;

namespace {

double mix(const char* out, const char* in1, double v1, const char* in2, double v2, double x)
{
    return PropsSImulti({out}, in1, {v1}, in2, {v2}, "", {"Propane", "n-Heptane"}, {x, 1.0 - x})[0][0];
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// The ends of the composition range are the pure fluids (the mixture uses
// the molar gas constant, hence the small tolerance), and the curves join
// them continuously.
TEST(Mixture, BubbleAndDewMeetThePureFluidsAtTheEnds)
{
    for (double P : {101325.0, 3e5, 1e6}) {
        SCOPED_TRACE(P);
        const double Tpropane = PropsSI("T", "P", P, "Q", 0, "Propane");
        const double Theptane = PropsSI("T", "P", P, "Q", 0, "n-Heptane");
        for (int Q : {0, 1}) {
            EXPECT_NEAR(mix("T", "P", P, "Q", Q, 1.0), Tpropane, 1e-3);
            EXPECT_NEAR(mix("T", "P", P, "Q", Q, 0.0), Theptane, 1e-3);
            EXPECT_NEAR(mix("T", "P", P, "Q", Q, 1.0 - 1e-9), Tpropane, 1e-3);
            EXPECT_NEAR(mix("T", "P", P, "Q", Q, 1e-9), Theptane, 1e-3);
        }
    }
}

// Between the ends the bubble point lies below the dew point, and both fall
// steadily as propane is added.
TEST(Mixture, BubbleBelowDewAndMonotoneInComposition)
{
    const double P = 2e5;
    double lastBubble = 1e9, lastDew = 1e9;
    for (double x = 0.05; x < 1.0; x += 0.1) {
        SCOPED_TRACE(x);
        const double Tb = mix("T", "P", P, "Q", 0, x), Td = mix("T", "P", P, "Q", 1, x);
        EXPECT_LT(Tb, Td - 1.0);
        EXPECT_LT(Tb, lastBubble);
        EXPECT_LT(Td, lastDew);
        EXPECT_GT(mix("H", "P", P, "Q", 1, x) - mix("H", "P", P, "Q", 0, x), 3e5);
        lastBubble = Tb;
        lastDew = Td;
    }
}

// A near-ideal pair: the subcooled liquid's density lies between the
// pure-fluid values; cp too, up to its small negative excess (about 0.4 %
// below the heptane value at 210 K and x = 0.2).
TEST(Mixture, LiquidPropertiesLieBetweenThePureFluids)
{
    for (double T : {210.0, 240.0}) {
        const double P = 5e5;
        const double rho0 = mix("D", "T", T, "P", P, 0.0), rho1 = mix("D", "T", T, "P", P, 1.0);
        const double cp0 = mix("CPMASS", "T", T, "P", P, 0.0), cp1 = mix("CPMASS", "T", T, "P", P, 1.0);
        for (double x : {0.2, 0.5, 0.8}) {
            SCOPED_TRACE(std::to_string(T) + " " + std::to_string(x));
            const double rho = mix("D", "T", T, "P", P, x), cp = mix("CPMASS", "T", T, "P", P, x);
            EXPECT_LT(rho, rho0);
            EXPECT_GT(rho, rho1);
            EXPECT_GT(cp, 0.99 * std::min(cp0, cp1));
            EXPECT_LT(cp, std::max(cp0, cp1));
        }
    }
}

// The solver's five calls at (T, P = 2e5) with x = 0.4.
std::array<double, 5> fiveCalls(double T)
{
    return {mix("D", "T", T, "P", 2e5, 0.4), mix("CPMASS", "T", T, "P", 2e5, 0.4), mix("H", "P", 2e5, "Q", 0, 0.4),
            mix("H", "P", 2e5, "Q", 1, 0.4), PropsSI("T", "P", 2e5, "Q", 1, "Propane")};
}

// Fills the caches with other states.
void flushCaches()
{
    for (int k = 0; k < 20; ++k) {
        const double P = 1.5e5 + 1e3 * k;
        mix("D", "T", 215 + k, "P", P, 0.4);
        mix("H", "P", P, "Q", 0, 0.4);
        mix("H", "P", P, "Q", 1, 0.4);
        PropsSI("T", "P", P, "Q", 1, "Propane");
    }
}

// Distance of two doubles of the same sign in units in the last place.
std::int64_t ulpsApart(double a, double b)
{
    std::int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return ia > ib ? ia - ib : ib - ia;
}

// A repeat of the exact inputs returns the stored result, bit for bit the
// fresh one: recompute after the cache has been flushed by other states and
// compare the bits.
TEST(Mixture, CachedResultsEqualFreshOnes)
{
    const std::array<double, 5> first = fiveCalls(220);
    flushCaches();
    const std::array<double, 5> again = fiveCalls(220), hit = fiveCalls(220);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(sameBits(first[i], again[i])) << i;
        EXPECT_TRUE(sameBits(first[i], hit[i])) << i;
    }
}

// A new temperature at a known composition and pressure starts its density
// iteration from the last liquid root there. The iteration runs to rounding
// level, so the results may differ from those computed from scratch by
// rounding only: the rounding of the pressure fixes the root to about ten
// units in the last place, and c_p, made of second derivatives at that
// density, moves by up to about twenty. Nothing else may differ.
TEST(Mixture, ResultsFromTheLastRootAreTheFreshOnesToRounding)
{
    for (double dT : {1e-9, 1e-3, 0.5, 4.0}) {
        SCOPED_TRACE(dT);
        flushCaches();
        fiveCalls(220);
        const std::array<double, 5> warm = fiveCalls(220 + dT);
        flushCaches();
        const std::array<double, 5> fresh = fiveCalls(220 + dT);
        for (int i = 0; i < 5; ++i)
            EXPECT_LE(ulpsApart(warm[i], fresh[i]), i < 2 ? 32 : 0) << i << ": " << warm[i] << " " << fresh[i];
    }
}

// Bubble and dew pressures at a given temperature invert the (P, Q) flash.
TEST(Mixture, TemperatureQualityInvertsPressureQuality)
{
    for (int Q : {0, 1}) {
        const double T = mix("T", "P", 3e5, "Q", Q, 0.6);
        EXPECT_NEAR(mix("P", "T", T, "Q", Q, 0.6), 3e5, 1e-4);
    }
}

// The analytic derivatives of ln phi and ln rho that drive the bubble/dew Newton
// iteration agree with central differences of ln phi itself, in both
// phases, over the composition range.
TEST(Mixture, FugacityDerivativesMatchDifferences)
{
    struct Case {
        bool liquid;
        double T, p, x;
    };
    const Case cases[] = {{true, 280.0, 1e5, 0.3}, {true, 230.0, 2e6, 0.9}, {false, 400.0, 1e5, 0.3},
                          {false, 330.0, 3e5, 0.95}, {true, 350.0, 5e5, 0.02}};
    const Mixture m({&component("Propane"), &component("n-Heptane")});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.liquid) + " " + std::to_string(c.T) + " " + std::to_string(c.x));
        // the phase at (T, p) for mole numbers n
        struct Eval {
            double lnRho;
            FugacityDerivatives d;
        };
        const auto at = [&](double T, double p, double n0, double n1) {
            const Composition x{n0 / (n0 + n1), n1 / (n0 + n1)};
            const PhaseState s = c.liquid ? m.liquidPhase(T, p, x) : m.vaporPhase(T, p, x);
            Eval e{std::log(s.rho), {}};
            m.fugacity(s, x, p, e.d);
            return e;
        };
        const double h = 1e-6, x0 = c.x, x1 = 1.0 - c.x;
        const FugacityDerivatives d = at(c.T, c.p, x0, x1).d;
        const Eval Tp = at(c.T * (1 + h), c.p, x0, x1), Tm = at(c.T * (1 - h), c.p, x0, x1);
        const Eval pp = at(c.T, c.p * (1 + h), x0, x1), pm = at(c.T, c.p * (1 - h), x0, x1);
        const Eval n0p = at(c.T, c.p, x0 + h, x1), n0m = at(c.T, c.p, x0 - h, x1);
        const Eval n1p = at(c.T, c.p, x0, x1 + h), n1m = at(c.T, c.p, x0, x1 - h);
        const auto diff = [h](const Eval& plus, const Eval& minus, int i) {
            return i < 0 ? (plus.lnRho - minus.lnRho) / (2 * h) : (plus.d.lnPhi[i] - minus.d.lnPhi[i]) / (2 * h);
        };
        for (int i = 0; i < 2; ++i) {
            const double tol = 1e-7 * (1.0 + std::fabs(d.dlnT[i]));
            EXPECT_NEAR(d.dlnT[i], diff(Tp, Tm, i), tol) << i;
            EXPECT_NEAR(d.dlnP[i], diff(pp, pm, i), 1e-7) << i;
            EXPECT_NEAR(d.dn[i][0], diff(n0p, n0m, i), 1e-6) << i;
            EXPECT_NEAR(d.dn[i][1], diff(n1p, n1m, i), 1e-6) << i;
        }
        EXPECT_NEAR(d.dlnRhoT, diff(Tp, Tm, -1), 1e-7 * (1.0 + std::fabs(d.dlnRhoT)));
        EXPECT_NEAR(d.dlnRhoP, diff(pp, pm, -1), 1e-7);
        // d ln rho/dn_j at constant T, p is 1/n - rho V_j/n
        EXPECT_NEAR(1.0 - d.rhoV[0], diff(n0p, n0m, -1), 1e-6);
        EXPECT_NEAR(1.0 - d.rhoV[1], diff(n1p, n1m, -1), 1e-6);
        // n d ln phi_i/dn_j is symmetric, and sum_i x_i n d ln phi_i/dn_j = 0 (Gibbs-Duhem).
        EXPECT_NEAR(d.dn[0][1], d.dn[1][0], 1e-12 * (1.0 + std::fabs(d.dn[0][1])));
        EXPECT_NEAR(x0 * d.dn[0][0] + x1 * d.dn[1][0], 0.0, 1e-12 * (1.0 + std::fabs(d.dn[0][0])));
    }
}

// Above a component's critical temperature its latent heat is its partial one in the liquid: its
// ideal-gas enthalpy (the pure vapour at 1 Pa) less its partial molar enthalpy, here from
// differences of the liquid mixture's molar enthalpy over composition, h + (1 - x) dh/dx for
// propane. More than 5 K below it the pure fluid's latent heat stays, whatever x and P; between,
// the one passes into the other without a step (the pure fluid's falls to zero at the critical
// point, the partial one does not).
TEST(Mixture, ComponentLatentHeatsAboveTheCriticalTemperatureArePartialOnes)
{
    const double M[2] = {propaneData().molarMass, heptaneData().molarMass};
    const auto molarH = [&](double T, double p, double x) {
        return mix("H", "T", T, "P", p, x) * (x * M[0] + (1 - x) * M[1]);
    };
    struct Case {
        double T, p, x;
    };
    for (const Case& c : {Case{375.0, 4.5e6, 0.1}, Case{410.0, 4.5e6, 0.02}, Case{400.0, 3e6, 0.3}}) {
        SCOPED_TRACE(std::to_string(c.T) + " K, x " + std::to_string(c.x));
        const double dx = 1e-5;
        const double slope = (molarH(c.T, c.p, c.x + dx) - molarH(c.T, c.p, c.x - dx)) / (2 * dx);
        const double partial = molarH(c.T, c.p, c.x) + (1 - c.x) * slope;
        const double ideal = PropsSI("H", "T", c.T, "P", 1.0, "Propane") * M[0];
        const double z[2] = {c.x, 1 - c.x};
        double L[2];
        componentLatentHeats(c.T, c.p, z, L);
        EXPECT_NEAR(L[0], (ideal - partial) / M[0], 2e-3 * L[0]);
        EXPECT_GT(L[0], 150e3); // the pure fluid's is zero from its critical point on
        EXPECT_EQ(L[1], PropsSI("H", "T", c.T, "Q", 1, "n-Heptane") - PropsSI("H", "T", c.T, "Q", 0, "n-Heptane"));
    }
    const double z[2] = {0.5, 0.5};
    double below[2];
    componentLatentHeats(300.0, 1e5, z, below);
    EXPECT_EQ(below[0], PropsSI("H", "T", 300.0, "Q", 1, "Propane") - PropsSI("H", "T", 300.0, "Q", 0, "Propane"));
    const double Tc = propaneData().Tc, lean[2] = {0.3, 0.7};
    componentLatentHeats(Tc - 5.001, 2e6, lean, below);
    EXPECT_EQ(below[0], PropsSI("H", "T", Tc - 5.001, "Q", 1, "Propane") - PropsSI("H", "T", Tc - 5.001, "Q", 0, "Propane"));
    double last[2];
    componentLatentHeats(Tc - 6.0, 2e6, lean, last);
    for (double T = Tc - 6.0 + 0.05; T < Tc + 1.0; T += 0.05) {
        double L[2];
        componentLatentHeats(T, 2e6, lean, L);
        EXPECT_LT(std::fabs(L[0] - last[0]), 5e3) << T; // J/kg per 0.05 K; the partial heat is some 280e3
        last[0] = L[0];
    }
}
