// Analytic derivatives of the net production rates and of cp/R against central difference
// quotients of the library's own rates and heat capacities.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "gas/IdealGasMix.h"

namespace {

const std::string forms = std::string(GAS_TEST_DATA) + "/reaction-forms.yaml";
const std::string global = std::string(GAS_MECHANISMS) + "/propane-heptane-global.yaml";
const std::string gri = std::string(GAS_SHARED) + "/mechanisms/gri30/gri30.yaml";
const std::string prf116 =
    std::string(GAS_SHARED) + "/mechanisms/chaos2007_prf_highT/Dryer_n-heptane_116_detailed.yaml";

// Forms the reaction-forms file lacks: chemically activated reactions with Troe and SRI
// blending, a negative order and an integer order above four, and an exchange 16 kcal/mol uphill
// with Ea = 1 kcal/mol, whose reverse meets its ceiling (1e17 cm^3/(mol s)) near 800 K.
const char* moreFormsText = R"(
units: {length: cm, time: s, quantity: mol, activation-energy: cal/mol}
phases:
- {name: more, thermo: ideal-gas, elements: [O, H, Ar], species: [H, O, H2, O2, OH, H2O, AR],
   kinetics: gas, reactions: all}
species:
- {name: H, composition: {H: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[2.5, 0.0, 0.0, 0.0, 0.0, 25473.7, -0.447]]}}
- {name: O, composition: {O: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[2.5, 0.0, 0.0, 0.0, 0.0, 29230.0, 4.9]]}}
- {name: H2, composition: {H: 2}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[3.5, 0.0, 0.0, 0.0, 0.0, -1000.0, -4.0]]}}
- {name: O2, composition: {O: 2}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[3.5, 0.0, 0.0, 0.0, 0.0, -1050.0, 4.0]]}}
- {name: OH, composition: {O: 1, H: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[3.5, 0.0, 0.0, 0.0, 0.0, 3600.0, 1.0]]}}
- {name: H2O, composition: {H: 2, O: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[4.0, 0.0, 0.0, 0.0, 0.0, -30300.0, 0.0]]}}
- {name: AR, composition: {Ar: 1}, thermo: {model: NASA7, temperature-ranges: [200.0, 5000.0],
   data: [[2.5, 0.0, 0.0, 0.0, 0.0, -745.375, 4.366]]}}
reactions:
- equation: H + O2 (+M) <=> O + OH (+M)
  type: chemically-activated
  low-P-rate-constant: {A: 1.0e+18, b: -1.0, Ea: 1000.0}
  high-P-rate-constant: {A: 1.0e+12, b: 0.5, Ea: 500.0}
  Troe: {A: 0.5, T3: 200.0, T1: 1500.0, T2: 4000.0}
  efficiencies: {H2O: 5.0, AR: 0.7}
- equation: H2 + O (+M) <=> H + OH (+M)
  type: chemically-activated
  low-P-rate-constant: {A: 3.0e+17, b: -0.8, Ea: 2000.0}
  high-P-rate-constant: {A: 2.0e+12, b: 0.3, Ea: 800.0}
  SRI: {A: 0.5, B: 500.0, C: 900.0, D: 1.1, E: 0.05}
- equation: H2 + O2 => OH + OH
  rate-constant: {A: 1.0e+12, b: 0.0, Ea: 30000.0}
  orders: {H2: 5.0, O2: -0.5}
- equation: O + H2O <=> 2 OH
  rate-constant: {A: 1.0e+13, b: 0.0, Ea: 1000.0}
)";

// The text above as a file for the lifetime of the test program.
struct MoreFormsFile {
    std::string path = (std::filesystem::temp_directory_path()
                        / ("gas-rate-derivatives-" + std::to_string(::getpid()) + ".yaml"))
                           .string();
    MoreFormsFile() { std::ofstream(path) << moreFormsText; }
    ~MoreFormsFile() { std::filesystem::remove(path); }
};
const MoreFormsFile moreFormsFile;
const std::string& moreForms = moreFormsFile.path;

// A state: mole fractions, then some mass fractions overwritten (near-zero concentrations,
// c0 = 1e-6 kmol/m^3 is about X = 1e-4 here), then all of them scaled (unnormalised).
struct State {
    const char* name;
    const std::string* file;
    const char* X;
    double T, P;
    std::vector<std::pair<const char*, double>> Y;
    double scale;
};

const char* formsX = "H:0.1 O:0.05 H2:0.2 O2:0.2 OH:0.05 HO2:0.01 H2O:0.1 AR:0.2 N2:0.09";
const char* prfX = "nC7H16:0.02 C3H8:0.01 O2:0.2 N2:0.7 CO2:0.03 H2O:0.04 H:0.001 OH:0.002 "
                   "HO2:1e-4 CH3:1e-4 CH2O:1e-5";
const char* moreX = "H:0.05 O:0.05 H2:0.3 O2:0.3 OH:0.05 H2O:0.1 AR:0.15";
const char* globalX = "C3H8:0.02 nC7H16:0.01 O2:0.2 N2:0.7 CO2:0.04 H2O:0.03";
const char* griX = "CH4:0.05 O2:0.15 N2:0.7 CO:0.01 CO2:0.04 H2O:0.05 H2:0.005 H:0.002 "
                   "O:0.001 OH:0.003 HO2:1e-4 CH3:1e-4 HCO:1e-6 CH2O:1e-4 C2H2:1e-5 NO:1e-4";

const std::vector<State> states = {
    {"forms", &forms, formsX, 1200.0, 2.0e5, {}, 1.0},
    // PLOG above its highest pressure, Chebyshev near its low end
    {"forms cool, 20 atm", &forms, formsX, 600.0, 2.0e6, {}, 1.0},
    // PLOG between its lowest two levels
    {"forms hot, 0.3 atm", &forms, formsX, 2200.0, 3.0e4, {}, 1.0},
    {"forms unnormalised", &forms, formsX, 1500.0, 1.0e5, {{"H2", 0.03}}, 1.04},
    // fractional orders of H2, O2 and AR below c0, H at c = 0
    {"forms near zero", &forms, formsX, 1400.0, 1.0e5,
     {{"H2", 2e-7}, {"O2", 3e-6}, {"AR", 1e-7}, {"H", 0.0}, {"OH", 1e-9}}, 0.98},
    // the same species just above c0
    {"forms above c0", &forms, formsX, 1400.0, 1.0e5, {{"H2", 2e-5}, {"O2", 1e-3}, {"AR", 2e-4}},
     1.0},
    {"chemically activated", &moreForms, moreX, 1500.0, 3.0e5, {}, 1.0},
    // O2 of negative order below c0, the colliders nearly absent
    {"chemically activated, traces", &moreForms, moreX, 900.0, 2.0e4,
     {{"O2", 1e-7}, {"H2O", 1e-9}, {"AR", 0.0}}, 1.02},
    // the exchange's reverse where its limit bends, and held at the ceiling
    {"exchange at its ceiling's bend", &moreForms, moreX, 800.0, 1.0e5, {}, 1.0},
    {"exchange at its ceiling", &moreForms, moreX, 400.0, 1.0e5, {}, 1.0},
    {"global", &global, globalX, 1300.0, 1.0e5, {}, 1.0},
    {"global fuel below c0", &global, globalX, 1600.0, 1.0e5,
     {{"C3H8", 1e-6}, {"nC7H16", 3e-6}}, 1.01},
    // slightly negative amounts of species of fractional orders above 1 (H2 1.5, O2 1.65 and 1.5)
    {"forms H2 slightly negative", &forms, formsX, 1400.0, 1.0e5, {{"H2", -3e-9}, {"O2", 2e-7}}, 1.0},
    {"global without oxygen", &global, globalX, 1300.0, 1.0e5, {{"O2", -2e-9}}, 1.0},
    {"gri30 flame", &gri, griX, 1800.0, 101325.0, {}, 1.0},
    {"gri30 near zero", &gri, griX, 1100.0, 5.0e5, {{"CH4", 1e-9}, {"O", 0.0}, {"H", 1e-12}},
     0.99},
    {"116 species, many absent", &prf116, prfX, 900.0, 4.0e5, {{"H", 0.0}, {"nC7H16", 1e-9}},
     1.01},
    // two reactants well below zero (H + O2, H + O2 + AR, 2 O + M: their products guarded, far
    // beyond the guard's scale), every other species present, so that no step crosses zero
    {"forms reactants below zero", &forms, formsX, 1400.0, 1.0e5, {{"H", -1e-5}, {"O2", -1e-4}, {"O", -2e-5}},
     1.0},
};

void PrintTo(const State& s, std::ostream* os) { *os << s.name; }

class RateDerivatives : public ::testing::TestWithParam<State> {};

std::string caseName(const ::testing::TestParamInfo<State>& info)
{
    std::string s = info.param.name;
    std::replace_if(s.begin(), s.end(), [](char c) { return !std::isalnum(c); }, '_');
    return s;
}

struct Point {
    double T, P;
    std::vector<double> Y;
};

void setPoint(gas::IdealGasMix& gas, const Point& p)
{
    gas.setTemperature(p.T);
    gas.setMassFractions_NoNorm(p.Y.data());
    gas.setPressure(p.P);
}

// Central difference quotient of w in the variable *v of p with step h; p is left as it was.
std::vector<double> quotient(gas::IdealGasMix& gas, Point& p, double* v, double h)
{
    const std::size_t n = gas.nSpecies();
    std::vector<double> plus(n), minus(n), d(n);
    const double x = *v;
    *v = x + h;
    setPoint(gas, p);
    gas.getNetProductionRates(plus.data());
    *v = x - h;
    setPoint(gas, p);
    gas.getNetProductionRates(minus.data());
    for (std::size_t k = 0; k < n; ++k)
        d[k] = (plus[k] - minus[k]) / (2.0 * h);
    *v = x;
    return d;
}

// Analytic against difference quotient, entry by entry: relative 1e-6 of the entry, or the
// rounding in the rates, 1e-13 of their gross sum over the step, or 1e-10 of the largest
// entry (the quotient's truncation where a species is absent and its gross rate zero).
void expectClose(const std::vector<double>& quot, const double* analytic, const double* gross,
                 double h, const std::string& what, const gas::IdealGasMix& gas)
{
    double largest = 0.0;
    for (double q : quot)
        largest = std::max(largest, std::fabs(q));
    for (std::size_t k = 0; k < quot.size(); ++k) {
        const double tol = 1e-6 * std::fabs(quot[k]) + 1e-13 * gross[k] / h + 1e-10 * largest;
        EXPECT_NEAR(analytic[k], quot[k], tol) << what << ", w of " << gas.speciesName(k);
    }
}

TEST_P(RateDerivatives, AgreeWithDifferenceQuotients)
{
    const State& s = GetParam();
    if (!std::ifstream(*s.file).good())
        GTEST_SKIP() << *s.file << " not found; this comparison is skipped";
    gas::IdealGasMix gas(*s.file);
    const std::size_t n = gas.nSpecies();
    gas.setState_TPX(s.T, s.P, s.X);
    Point p{s.T, s.P, std::vector<double>(n)};
    gas.getMassFractions(p.Y.data());
    for (const auto& [name, y] : s.Y)
        p.Y[gas.speciesIndex(name)] = y;
    for (double& y : p.Y)
        y *= s.scale;

    setPoint(gas, p);
    std::vector<double> dwdT(n), dwdP(n), dwdY(n * n), gross(n), destruction(n);
    gas.getCreationRates(gross.data());
    gas.getDestructionRates(destruction.data());
    // (a rate of progress of a negative amount is negative)
    for (std::size_t k = 0; k < n; ++k)
        gross[k] = std::fabs(gross[k]) + std::fabs(destruction[k]);
    gas.getNetProductionRatesDerivatives(dwdT.data(), dwdP.data(), dwdY.data());

    const double hT = 1e-6 * s.T, hP = 1e-6 * s.P;
    expectClose(quotient(gas, p, &p.T, hT), dwdT.data(), gross.data(), hT, "d/dT", gas);
    expectClose(quotient(gas, p, &p.P, hP), dwdP.data(), gross.data(), hP, "d/dP", gas);
    for (std::size_t j = 0; j < n; ++j) {
        const double h = 1e-6 * std::fabs(p.Y[j]) + 1e-12;
        expectClose(quotient(gas, p, &p.Y[j], h), &dwdY[j * n], gross.data(), h,
                    "d/dY of " + gas.speciesName(j), gas);
    }
}

INSTANTIATE_TEST_SUITE_P(States, RateDerivatives, ::testing::ValuesIn(states), caseName);

// Two reactants the integrator has driven well below zero: their reaction must restore them,
// not consume them further (a positive product of two negative concentrations did, and ran away).
TEST(RatesOfProgress, RestoreTwoReactantsBelowZero)
{
    if (!std::ifstream(gri).good())
        GTEST_SKIP() << gri << " not found; this check is skipped";
    gas::IdealGasMix gas(gri);
    const std::size_t n = gas.nSpecies();
    gas.setState_TPX(1500.0, 1.0e5, griX);
    Point p{1500.0, 1.0e5, std::vector<double>(n)};
    gas.getMassFractions(p.Y.data());
    p.Y[gas.speciesIndex("H")] = -1e-3;
    p.Y[gas.speciesIndex("O2")] = -1e-2;
    p.Y[gas.speciesIndex("CH3")] = -1e-3;
    setPoint(gas, p);
    std::vector<double> q(gas.nReactions());
    gas.getFwdRatesOfProgress(q.data());
    int checked = 0;
    for (std::size_t i = 0; i < gas.nReactions(); ++i) {
        const std::string r = gas.reactionString(i);
        if (r.rfind("H + O2 <=>", 0) == 0 || r.rfind("2 CH3 (+M) <=>", 0) == 0) {
            EXPECT_LT(q[i], 0.0) << r;
            checked++;
        }
    }
    EXPECT_GE(checked, 2);
}

// d(cp/R)/dT: NASA7 on both sides of the common temperature, NASA9 in each interval.
TEST(HeatCapacityDerivative, AgreesWithDifferenceQuotients)
{
    const std::string nasa9 = std::string(GAS_TEST_DATA) + "/nasa9.yaml";
    const std::vector<std::pair<const std::string*, double>> cases = {
        {&global, 700.0}, {&global, 1200.0}, {&global, 2500.0},
        {&nasa9, 500.0},  {&nasa9, 3000.0},  {&nasa9, 9000.0},
    };
    for (const auto& [file, T] : cases) {
        gas::IdealGasMix gas(*file);
        const std::size_t n = gas.nSpecies();
        std::vector<double> d(n), plus(n), minus(n);
        gas.setState_TPX(T, 1e5, std::vector<double>(n, 1.0).data());
        gas.getCp_R_derivative(d.data());
        const double h = 1e-4 * T;
        gas.getCp_R(T + h, plus.data());
        gas.getCp_R(T - h, minus.data());
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_NEAR(d[k], (plus[k] - minus[k]) / (2.0 * h), 1e-7 * std::fabs(plus[k]) / h)
                << gas.speciesName(k) << " at " << T << " K in " << *file;
    }
}

} // namespace
