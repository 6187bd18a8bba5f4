// Rates of every reaction form against the textbook formulas, evaluated here from the
// parameters written in data/reaction-forms.yaml.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gas/IdealGasMix.h"
#include "reverseRates.h"
#include "scratchFile.h"

namespace {

constexpr double R = 8314.462618;
constexpr double atm = 101325.0;
const std::string mech = std::string(GAS_TEST_DATA) + "/reaction-forms.yaml";
const char* composition = "H:0.1 O:0.05 H2:0.2 O2:0.2 OH:0.05 HO2:0.01 H2O:0.1 AR:0.2 N2:0.09";

// Constant-cp species of the test file: cp/R = a0, h/RT = a0 + a5/T, s/R = a0 ln T + a6.
struct ConstCp {
    double a0, a5, a6;
};
const std::map<std::string, ConstCp> thermoData = {
    {"H", {2.5, 25473.7, -0.447}}, {"O", {2.5, 29230.0, 4.9}},   {"H2", {3.5, -1000.0, -4.0}},
    {"O2", {3.5, -1050.0, 4.0}},    {"OH", {3.5, 3600.0, 1.0}},   {"HO2", {4.5, 100.0, 3.0}},
    {"H2O", {4.0, -30300.0, 0.0}},  {"AR", {2.5, -745.375, 4.366}}, {"N2", {3.5, -1040.0, 3.0}},
};

double gibbs_RT(const std::string& k, double T)
{
    const ConstCp& c = thermoData.at(k);
    return c.a0 + c.a5 / T - (c.a0 * std::log(T) + c.a6);
}

// Rate constant in SI units from file units (cm, mol, cal/mol) for a reaction of this order.
double arrhenius(double A, double b, double Ea_cal, double T, double order)
{
    return A * std::pow(1e-3, order - 1.0) * std::pow(T, b) * std::exp(-Ea_cal * 4184.0 / (R * T));
}

double troe(double Pr, double Fcent)
{
    const double lF = std::log10(Fcent), lP = std::log10(Pr);
    const double c = -0.4 - 0.67 * lF, n = 0.75 - 1.27 * lF;
    const double f1 = (lP + c) / (n - 0.14 * (lP + c));
    return std::pow(10.0, lF / (1.0 + f1 * f1));
}

class ReactionForms : public ::testing::Test {
protected:
    gas::IdealGasMix gas{mech};
    double T = 1200.0, P = 2.0e5;
    std::vector<double> fwd, rev, conc;
    std::map<std::string, double> C;
    double Ctot = 0.0;

    void SetUp() override { setState(T, P); }

    void setState(double temp, double pres)
    {
        T = temp;
        P = pres;
        gas.setState_TPX(T, P, composition);
        fwd.assign(gas.nReactions(), 0.0);
        rev.assign(gas.nReactions(), 0.0);
        conc.assign(gas.nSpecies(), 0.0);
        gas.getFwdRatesOfProgress(fwd.data());
        gas.getRevRatesOfProgress(rev.data());
        gas.getConcentrations(conc.data());
        Ctot = 0.0;
        for (std::size_t k = 0; k < gas.nSpecies(); ++k) {
            C[gas.speciesName(k)] = conc[k];
            Ctot += conc[k];
        }
    }
};

void expectRel(double actual, double expected, double tol = 1e-9)
{
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected)) << "expected " << expected;
}

TEST_F(ReactionForms, EquationTextsAsWrittenByConvention)
{
    const std::vector<std::string> expected = {
        "H + O2 <=> O + OH", "2 O + M <=> O2 + M", "H + O2 (+M) <=> HO2 (+M)",
        "H + O2 (+AR) <=> HO2 (+AR)", "H + OH (+M) <=> H2O (+M)", "H2 + O (+M) <=> H2O (+M)",
        "H + O2 (+M) <=> O + OH (+M)", "H2 + O2 <=> 2 OH", "HO2 <=> O + OH", "H2 + 0.5 O2 => H2O",
        "H + HO2 <=> H2 + O2", "H + HO2 <=> H2 + O2", "O + OH <=> H + O2",
        "H + O2 + AR <=> HO2 + AR", "2 OH => H2O + O"};
    ASSERT_EQ(gas.nReactions(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(gas.reactionString(i), expected[i]) << "reaction " << i;
}

TEST_F(ReactionForms, ElementaryReverseRateFromEquilibriumConstant)
{
    const double kf = arrhenius(3.5e15, -0.4, 1.66e4, T, 2);
    expectRel(fwd[0], kf * C["H"] * C["O2"]);
    const double Kc = std::exp(-(gibbs_RT("O", T) + gibbs_RT("OH", T) - gibbs_RT("H", T) - gibbs_RT("O2", T)));
    expectRel(rev[0], kf / Kc * C["O"] * C["OH"]);
}

TEST_F(ReactionForms, ThreeBodyEfficienciesAndPressureFactorOfKc)
{
    const double M = 1.2 * Ctot + (0.5 - 1.2) * C["AR"] + (2.5 - 1.2) * C["H2"];
    const double kf = arrhenius(1.2e17, -1.0, 0.0, T, 3);
    expectRel(fwd[1], kf * M * C["O"] * C["O"]);
    // delta nu = -1: Kc = Kp (P_atm / RT)^-1
    const double Kc = std::exp(-(gibbs_RT("O2", T) - 2.0 * gibbs_RT("O", T))) * (R * T / atm);
    expectRel(rev[1], kf / Kc * M * C["O2"]);
}

TEST_F(ReactionForms, FalloffForms)
{
    // Troe, 4 parameters, efficiency of H2
    {
        const double k0 = arrhenius(6.366e20, -1.72, 524.8, T, 3), ki = arrhenius(4.65e12, 0.44, 0.0, T, 2);
        const double Pr = k0 * (Ctot + C["H2"]) / ki;
        const double Fc = 0.4 * std::exp(-T / 100.0) + 0.6 * std::exp(-T / 2000.0) + std::exp(-5000.0 / T);
        expectRel(fwd[2], ki * Pr / (1.0 + Pr) * troe(Pr, Fc) * C["H"] * C["O2"]);
    }
    // Troe, 3 parameters, argon as the only collider
    {
        const double k0 = arrhenius(3.0e20, -1.5, 500.0, T, 3), ki = arrhenius(4.65e12, 0.44, 0.0, T, 2);
        const double Pr = k0 * C["AR"] / ki;
        const double Fc = 0.3 * std::exp(-T / 1e-30) + 0.7 * std::exp(-T / 1e30);
        expectRel(fwd[3], ki * Pr / (1.0 + Pr) * troe(Pr, Fc) * C["H"] * C["O2"]);
    }
    // SRI, 5 parameters
    {
        const double k0 = arrhenius(2.2e22, -2.0, 0.0, T, 3), ki = arrhenius(1.0e14, 0.0, 0.0, T, 2);
        const double Pr = k0 * Ctot / ki;
        const double X = 1.0 / (1.0 + std::pow(std::log10(Pr), 2));
        const double F = 1.2 * std::pow(0.45 * std::exp(-797.0 / T) + std::exp(-T / 979.0), X) * std::pow(T, 0.1);
        expectRel(fwd[4], ki * Pr / (1.0 + Pr) * F * C["H"] * C["OH"]);
    }
    // Lindemann (no type given: falloff from "(+M)")
    {
        const double k0 = arrhenius(1.0e20, -1.0, 1000.0, T, 3), ki = arrhenius(1.0e13, 0.0, 2000.0, T, 2);
        const double Pr = k0 * Ctot / ki;
        expectRel(fwd[5], ki * Pr / (1.0 + Pr) * C["H2"] * C["O"]);
    }
    // chemically activated, Lindemann
    {
        const double k0 = arrhenius(1.0e18, -1.0, 1000.0, T, 3), ki = arrhenius(1.0e12, 0.5, 500.0, T, 2);
        const double Pr = k0 * Ctot / ki;
        expectRel(fwd[6], k0 / (1.0 + Pr) * C["H"] * C["O2"]);
    }
}

TEST_F(ReactionForms, PlogInterpolatesInLogPressureAndHoldsTheEnds)
{
    const double k1 = arrhenius(1e13, 0.0, 4.2e4, T, 2) + arrhenius(2e12, 0.5, 3.8e4, T, 2);
    const double k10 = arrhenius(5e13, -0.2, 4.5e4, T, 2);
    const double w = std::log(P / atm) / std::log(10.0);
    expectRel(fwd[7], std::exp(std::log(k1) + w * (std::log(k10) - std::log(k1))) * C["H2"] * C["O2"]);

    setState(T, 1000.0); // below the lowest pressure
    expectRel(fwd[7], arrhenius(1e13, 0.0, 4.0e4, T, 2) * C["H2"] * C["O2"]);
    setState(T, 50.0 * atm); // above the highest
    expectRel(fwd[7], k10 * C["H2"] * C["O2"]);
}

TEST_F(ReactionForms, Chebyshev)
{
    const double a[3][2] = {{8.2, 0.5}, {-1.1, 0.2}, {0.3, -0.05}};
    const double Tr = (2.0 / T - 1.0 / 300.0 - 1.0 / 2500.0) / (1.0 / 2500.0 - 1.0 / 300.0);
    const double lo = std::log10(0.01 * atm), hi = std::log10(100.0 * atm);
    const double Pr = (2.0 * std::log10(P) - lo - hi) / (hi - lo);
    const double phiT[3] = {1.0, Tr, 2.0 * Tr * Tr - 1.0}, phiP[2] = {1.0, Pr};
    double logk = 0.0;
    for (int t = 0; t < 3; ++t)
        for (int p = 0; p < 2; ++p)
            logk += a[t][p] * phiT[t] * phiP[p];
    expectRel(fwd[8], std::pow(10.0, logk) * C["HO2"]);
}

TEST_F(ReactionForms, OrdersNegativeAUnitsAndExplicitCollider)
{
    // fractional orders, one on a non-reactant; the rate constant's units follow the orders
    expectRel(fwd[9], arrhenius(1e10, 0.0, 1e4, T, 1.85) * std::pow(C["H2"], 1.5)
                          * std::pow(C["O2"], 0.25) * std::pow(C["AR"], 0.1));
    EXPECT_EQ(rev[9], 0.0);
    // a negative duplicate subtracts from its partner
    expectRel(fwd[10], -0.5 * fwd[11]);
    expectRel(fwd[11], arrhenius(2e12, 0.0, 0.0, T, 2) * C["H"] * C["HO2"]);
    // per-reaction units: m, kmol, kJ/mol
    expectRel(fwd[12], 2e10 * std::pow(T, 0.1) * std::exp(-3e6 / (R * T)) * C["O"] * C["OH"]);
    // "A + B + AR": argon collides but is neither created nor destroyed
    expectRel(fwd[13], arrhenius(7e17, -0.8, 0.0, T, 3) * C["H"] * C["O2"] * C["AR"]);
    // rate constant with its own units, activation energy in K
    expectRel(fwd[14], 1e10 * std::exp(-1000.0 / T) * C["OH"] * C["OH"]);

    std::vector<double> cr(gas.nSpecies()), de(gas.nSpecies());
    gas.getCreationRates(cr.data());
    gas.getDestructionRates(de.data());
    const std::size_t ar = gas.speciesIndex("AR");
    EXPECT_EQ(cr[ar], 0.0);
    EXPECT_EQ(de[ar], 0.0);
}

TEST_F(ReactionForms, ProductionConservesMassAndMatchesStoichiometry)
{
    std::vector<double> w(gas.nSpecies()), cr(gas.nSpecies()), de(gas.nSpecies()), q(gas.nReactions());
    gas.getNetProductionRates(w.data());
    gas.getCreationRates(cr.data());
    gas.getDestructionRates(de.data());
    gas.getNetRatesOfProgress(q.data());
    double mass = 0.0, scale = 0.0;
    for (std::size_t k = 0; k < gas.nSpecies(); ++k) {
        mass += w[k] * gas.molecularWeight(k);
        scale += std::fabs(w[k]) * gas.molecularWeight(k);
        EXPECT_NEAR(w[k], cr[k] - de[k], 1e-12 * (cr[k] + de[k]));
    }
    EXPECT_NEAR(mass, 0.0, 1e-12 * scale);
    // OH summed by hand over the reactions that form or consume it
    const double byHand = q[0] - q[4] + q[6] + 2.0 * q[7] + q[8] - q[12] - 2.0 * q[14];
    EXPECT_NEAR(w[gas.speciesIndex("OH")], byHand, 1e-12 * std::fabs(byHand));
}

TEST_F(ReactionForms, CachedRatesFollowEveryStateChange)
{
    // Move through states that change T alone, P alone and composition alone; each must give
    // what a fresh mixture gives.
    struct State {
        double T, P;
        const char* X;
    };
    const State states[] = {{1500.0, 2e5, composition}, {1500.0, 5e6, composition},
                            {1500.0, 5e6, "H:1 O2:1 AR:1"}, {800.0, 5e6, "H:1 O2:1 AR:1"}};
    for (const State& s : states) {
        gas.setState_TPX(s.T, s.P, s.X);
        gas::IdealGasMix fresh(mech);
        fresh.setState_TPX(s.T, s.P, s.X);
        std::vector<double> a(gas.nReactions()), b(gas.nReactions());
        gas.getNetRatesOfProgress(a.data());
        fresh.getNetRatesOfProgress(b.data());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_DOUBLE_EQ(a[i], b[i]) << "reaction " << i << " at T " << s.T << " P " << s.P;
    }
}

} // namespace

TEST_F(ReactionForms, FractionalOrderRunsSmoothlyThroughZeroConcentration)
{
    // Below c0 an order a < 1 follows c0^a (t + t^2 (alpha + beta t + gamma t^2)), t = c/c0, the
    // quartic that meets t^a with its value, slope and curvature at t = 1; linear for c < 0.
    const double c0 = 1e-6, a = 0.25;
    const double alpha = -0.5 * (a - 1.0) * (6.0 - a), beta = (a - 1.0) * (5.0 - a), gamma = 0.5 * (a - 1.0) * (a - 4.0);
    const std::size_t o2 = gas.speciesIndex("O2");
    std::vector<double> Y(gas.nSpecies());
    gas.getMassFractions(Y.data());
    const double W = gas.molecularWeight(o2);
    const double base = gas.density();
    for (double c : {0.0, 0.5 * c0, -0.5 * c0, 1e-3 * c0, 0.999999 * c0, 1.000001 * c0, 30.0 * c0}) {
        Y[o2] = c * W / base;
        gas.setMassFractions_NoNorm(Y.data());
        gas.setPressure(P);
        std::vector<double> q(gas.nReactions()), C(gas.nSpecies());
        gas.getFwdRatesOfProgress(q.data());
        gas.getConcentrations(C.data());
        const double t = C[o2] / c0;
        const double power = t >= 1.0 ? std::pow(C[o2], a)
                                       : std::pow(c0, a) * (t > 0.0 ? t + t * t * (alpha + beta * t + gamma * t * t) : t);
        const double expected = arrhenius(1e10, 0.0, 1e4, T, 1.85) * std::pow(C[gas.speciesIndex("H2")], 1.5)
                                * power * std::pow(C[gas.speciesIndex("AR")], 0.1);
        EXPECT_TRUE(std::isfinite(q[9])) << "c = " << c;
        EXPECT_NEAR(q[9], expected, 1e-9 * std::fabs(expected)) << "c = " << c;
    }
}

// The reverse rates follow from the equilibrium constant of the thermodynamic data on both ways
// of taking the reverse factors: at 1200 K by exponentials per species, at 80 K (largest |g/RT|
// times the largest side beyond 600) per reaction, safe from overflow, where the pressure factor
// (RT/P_atm)^dnu is what tells them apart.
TEST(ReverseRates, FollowTheEquilibriumConstantOnBothBranches)
{
    gas::IdealGasMix gas(mech);
    const auto reactions = reverseRates::reversibleReactions(gas);
    EXPECT_LT(reverseRates::overflowMeasure(gas, reactions, 1200.0), 600.0);
    EXPECT_GT(reverseRates::expectReverseRatesFromThermo(gas, reactions, 1200.0, 2e5, 1e-10), 0u);
    ASSERT_GE(reverseRates::overflowMeasure(gas, reactions, 80.0), 600.0) << "the state must take the safe branch";
    EXPECT_GT(reverseRates::expectReverseRatesFromThermo(gas, reactions, 80.0, 2e5, 1e-10), 0u);
}

namespace {

// An exchange O + H2O <=> 2 OH some 16 kcal/mol uphill whose forward rate has Ea = 1 kcal/mol:
// its reverse k_f/Kc grows without bound as the gas cools (1.3e14 cm^3/(mol s) at 2500 K, 2e16 at
// 1000 K, 5e18 at 600 K, some 5e24 at 300 K).
const char* uphillExchangeText = R"(
units: {length: cm, time: s, quantity: mol, activation-energy: cal/mol}
phases:
- {name: uphill, thermo: ideal-gas, elements: [O, H, Ar], species: [O, H2O, OH, AR],
   kinetics: gas, reactions: all}
species:
- {name: O, composition: {O: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[2.5, 0.0, 0.0, 0.0, 0.0, 29230.0, 4.9]]}}
- {name: H2O, composition: {H: 2, O: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[4.0, 0.0, 0.0, 0.0, 0.0, -30300.0, 0.0]]}}
- {name: OH, composition: {O: 1, H: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[3.5, 0.0, 0.0, 0.0, 0.0, 3600.0, 1.0]]}}
- {name: AR, composition: {Ar: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[2.5, 0.0, 0.0, 0.0, 0.0, -745.375, 4.366]]}}
reactions:
- equation: O + H2O <=> 2 OH
  rate-constant: {A: 1.0e+13, b: 0.0, Ea: 1000.0}
)";

// The reverse rate constant of that exchange, from its rate of progress [cm^3/(mol s)], and what
// the equilibrium constant makes of the forward one.
struct reverseConstantsTag {
    double used, fromKc;
};

reverseConstantsTag uphillReverseConstants(gas::IdealGasMix& gas, double T)
{
    gas.setState_TPX(T, 101325.0, "O:0.1 H2O:0.2 OH:0.1 AR:0.6");
    double fwd = 0.0, rev = 0.0, C[4], gRT[4];
    gas.getFwdRatesOfProgress(&fwd);
    gas.getRevRatesOfProgress(&rev);
    gas.getConcentrations(C);
    gas.getGibbs_RT(T, gRT);
    const size_t O = gas.speciesIndex("O"), H2O = gas.speciesIndex("H2O"), OH = gas.speciesIndex("OH");
    const double kf = fwd / (C[O] * C[H2O]);
    const double inverseKc = std::exp(2.0 * gRT[OH] - gRT[O] - gRT[H2O]);
    return {rev / (C[OH] * C[OH]) * 1e3, kf * inverseKc * 1e3};
}

} // namespace

// No exchange reacts faster than its molecules collide: a reverse rate constant k_f/Kc far above
// the collision rate (about 3e14 cm^3/(mol s)) is held near a ceiling of 1e17 cm^3/(mol s), and
// one below a tenth of that is the equilibrium constant's to rounding.
TEST(ReverseRates, AnExchangeNeverOutrunsItsCollisions)
{
    gas::IdealGasMix gas(writeScratch("uphill-exchange.yaml", uphillExchangeText));
    const double ceiling = 1e17;
    const reverseConstantsTag hot = uphillReverseConstants(gas, 2500.0);
    ASSERT_LT(hot.fromKc, 0.1 * ceiling);
    EXPECT_NEAR(hot.used, hot.fromKc, 1e-10 * hot.fromKc);
    for (double T : {600.0, 300.0, 200.0}) {
        const reverseConstantsTag cold = uphillReverseConstants(gas, T);
        ASSERT_GT(cold.fromKc, 10.0 * ceiling) << T << " K";
        EXPECT_NEAR(cold.used, ceiling, 1e-6 * ceiling) << T << " K";
    }
}

