// Transport: collision integrals against the Lennard-Jones tables, manager behaviour on a
// small hand-made mixture, and comparisons with published data and reference values
// (those read ../shared and skip when it is absent).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "../src/collision.h"
#include "toolRun.h"
#include "gas/IdealGasMix.h"
#include "gas/Transport.h"
#include "scratchFile.h"

namespace {

TEST(CollisionIntegrals, MatchLennardJonesTable) {
    // T*, omega(1,1)*, omega(2,2)* (Hirschfelder, Curtiss and Bird).
    const double table[][3] = {{0.3, 2.649, 2.840}, {1.0, 1.440, 1.593}, {2.5, 1.0006, 1.0933},
                               {10.0, 0.7422, 0.8244}, {100.0, 0.5180, 0.5887}};
    for (const auto& row : table) {
        EXPECT_NEAR(gas::collision::omega11(row[0], 0.0), row[1], 0.005 * row[1]) << "T* = " << row[0];
        EXPECT_NEAR(gas::collision::omega22(row[0], 0.0), row[2], 0.005 * row[2]) << "T* = " << row[0];
    }
    const auto c = gas::collision::integrals(1.0, 0.0);
    EXPECT_NEAR(c.astar, 1.103, 0.01);
    EXPECT_NEAR(c.cstar, 0.836, 0.01);
    // Between the tabulated temperatures: the correlation of Neufeld, Janzen and Aziz.
    for (double t : {0.45, 2.7, 13.0}) {
        const double nja = 1.16145 * std::pow(t, -0.14874) + 0.52487 * std::exp(-0.77320 * t)
                           + 2.16178 * std::exp(-2.43787 * t);
        EXPECT_NEAR(gas::collision::omega22(t, 0.0), nja, 0.002 * nja) << "T* = " << t;
    }
    // Polar pairs: Monchick and Mason's values at tabulated dipole moments (the delta* fit
    // of a row stays within the rounding of the print); a dipole raises the integrals.
    EXPECT_NEAR(gas::collision::omega22(1.0, 1.0), 1.838, 0.005 * 1.838);
    EXPECT_NEAR(gas::collision::omega22(5.0, 2.5), 1.121, 0.005 * 1.121);
    EXPECT_NEAR(gas::collision::integrals(2.0, 1.5).cstar, 0.8338, 0.005 * 0.8338);
    EXPECT_GT(gas::collision::omega22(0.5, 1.0), 1.1 * gas::collision::omega22(0.5, 0.0));
}

TEST(CollisionIntegrals, RatioFitsOverTheRangeTheyCover) {
    constexpr int Degree = 8;
    double a[Degree + 1], b[Degree + 1], c[Degree + 1];
    auto at = [](const double* p, double tstar) {
        double v = p[Degree], u = std::log(tstar);
        for (int k = Degree - 1; k >= 0; --k)
            v = v * u + p[k];
        return v;
    };
    // T* 1.05-1.95 covers the six tabulated temperatures 1.0-2.0: fewer than the coefficients,
    // so the fit of lower degree passes through the table.
    const double rows[][4] = {{1.0, 1.1063, 1.1919, 0.8363}, {1.4, 1.0985, 1.1496, 0.85846}, {2.0, 1.0934, 1.1197, 0.88479}};
    gas::collision::fitRatios(1.05, 1.95, 0.0, Degree, a, b, c);
    for (const auto& r : rows) {
        EXPECT_NEAR(at(a, r[0]), r[1], 1e-9) << "T* = " << r[0];
        EXPECT_NEAR(at(b, r[0]), r[2], 1e-9) << "T* = " << r[0];
        EXPECT_NEAR(at(c, r[0]), r[3], 1e-9) << "T* = " << r[0];
    }
    // A range beyond the table is fitted over all of it: a smoother curve, still within the
    // table's scatter, and not the one of the narrow range.
    for (double delta : {0.0, 1.2}) {
        gas::collision::fitRatios(0.5, 300.0, delta, Degree, a, b, c);
        for (double t : {0.5, 1.0, 4.0, 20.0, 90.0}) {
            const auto ref = gas::collision::integrals(t, delta);
            EXPECT_NEAR(at(a, t), ref.astar, 0.002 * ref.astar) << "T* = " << t << ", delta* = " << delta;
            EXPECT_NEAR(at(b, t), ref.bstar, 0.006 * ref.bstar) << "T* = " << t << ", delta* = " << delta;
            EXPECT_NEAR(at(c, t), ref.cstar, 0.003 * ref.cstar) << "T* = " << t << ", delta* = " << delta;
        }
    }
    gas::collision::fitRatios(0.5, 300.0, 0.0, Degree, a, b, c);
    EXPECT_GT(std::fabs(at(c, 1.4) - 0.85846), 1e-5);
}

// Three species with constant heat capacities and made-up Lennard-Jones data.
const char* smallMechanism = R"(
units: {length: cm, time: s, quantity: mol, activation-energy: cal/mol}
phases:
- name: small
  thermo: ideal-gas
  elements: [H, O, N]
  species: [H2, N2, H2O]
  state: {T: 300.0, P: 1 atm}
- name: incomplete
  thermo: ideal-gas
  elements: [H, O, N]
  species: [H2, N2, BARE]
- name: light
  thermo: ideal-gas
  elements: [H, He]
  species: [H2, HE]
species:
- name: H2
  composition: {H: 2}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[3.5, 0, 0, 0, 0, -1000.0, -4.0]]}
  transport: {model: gas, geometry: linear, well-depth: 38.0, diameter: 2.92, polarizability: 0.79, rotational-relaxation: 280.0}
- name: N2
  composition: {N: 2}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[3.6, 0, 0, 0, 0, -1050.0, 4.0]]}
  transport: {model: gas, geometry: linear, well-depth: 97.53, diameter: 3.621, polarizability: 1.76, rotational-relaxation: 4.0}
- name: H2O
  composition: {H: 2, O: 1}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[4.2, 0, 0, 0, 0, -30000.0, 0.0]]}
  transport: {model: gas, geometry: nonlinear, well-depth: 572.4, diameter: 2.605, dipole: 1.844, rotational-relaxation: 4.0}
- name: HE
  composition: {He: 1}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[2.5, 0, 0, 0, 0, -745.4, 0.93]]}
  transport: {model: gas, geometry: atom, well-depth: 10.2, diameter: 2.576}
- name: BARE
  composition: {N: 1}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[2.5, 0, 0, 0, 0, 56000.0, 4.0]]}
)";

class SmallMixture : public ::testing::Test {
protected:
    static std::string file() {
        static const std::string path = writeScratch("transport-small.yaml", smallMechanism);
        return path;
    }
    gas::IdealGasMix gas{file(), "small"};
};

TEST_F(SmallMixture, ModelNamesAndErrors) {
    for (const char* name : {"Mix", "mixture-averaged", "Multi", "multicomponent", "UnityLewis", "unity-Lewis-number"})
        EXPECT_NO_THROW(std::unique_ptr<gas::Transport>(gas::newTransportMgr(name, &gas))) << name;
    try {
        gas::newTransportMgr("Fancy", &gas);
        FAIL() << "unknown model accepted";
    } catch (const gas::GasError& e) {
        EXPECT_NE(std::string(e.what()).find("Fancy"), std::string::npos);
    }
    gas::IdealGasMix incomplete(file(), "incomplete");
    try {
        gas::newTransportMgr("Mix", &incomplete);
        FAIL() << "species without transport data accepted";
    } catch (const gas::GasError& e) {
        EXPECT_NE(std::string(e.what()).find("BARE"), std::string::npos);
    }
}

TEST_F(SmallMixture, FluxesSumToZeroForEveryModel) {
    // Unnormalised mass fractions and gradients that do not sum to zero, as during iterations.
    const double Y[3] = {0.03, 0.7, 0.25};
    const double gradX[6] = {30.0, -10.0, 5.0, -2.0, 0.0, 7.0};
    const double gradT[2] = {1e5, -3e4};
    for (const char* name : {"Mix", "Multi", "UnityLewis"}) {
        std::unique_ptr<gas::Transport> tr(gas::newTransportMgr(name, &gas));
        gas.setTemperature(1200.0);
        gas.setMassFractions_NoNorm(Y);
        gas.setPressure(101325.0);
        double f[6];
        tr->getSpeciesFluxes(2, gradT, 3, gradX, 3, f);
        for (int n = 0; n < 2; ++n) {
            double sum = 0.0, scale = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += f[3 * n + k];
                scale = std::max(scale, std::fabs(f[3 * n + k]));
            }
            EXPECT_GT(scale, 0.0) << name;
            EXPECT_LE(std::fabs(sum), 1e-13 * scale) << name << " direction " << n;
        }
    }
}

// The factors of the Fickian models give their fluxes to the last bit, for any gradients; the
// multicomponent model has no such factors and leaves them untouched.
TEST_F(SmallMixture, FluxFactorsFormTheFluxes) {
    const double Y[3] = {0.03, 0.7, 0.25};
    const double gradX[3] = {30.0, -10.0, 5.0}, gradT = 1e5;
    for (const char* name : {"Mix", "UnityLewis", "Multi"}) {
        std::unique_ptr<gas::Transport> tr(gas::newTransportMgr(name, &gas));
        gas.setTemperature(1200.0);
        gas.setMassFractions_NoNorm(Y);
        gas.setPressure(101325.0);
        double f[3], a[3] = {-1.0, -1.0, -1.0}, c[3] = {-1.0, -1.0, -1.0};
        tr->getSpeciesFluxes(1, &gradT, 3, gradX, 3, f);
        if (std::string(name) == "Multi") {
            EXPECT_FALSE(tr->getFluxFactors(a, c));
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(a[k] + c[k], -2.0);
            continue;
        }
        ASSERT_TRUE(tr->getFluxFactors(a, c)) << name;
        double sum = 0.0;
        for (int k = 0; k < 3; ++k)
            sum += a[k] * gradX[k];
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(a[k], 0.0) << name;
            EXPECT_NEAR(c[k], Y[k] / 0.98, 1e-15) << name; // the mass fractions, normalised
            EXPECT_EQ(a[k] * gradX[k] - c[k] * sum, f[k]) << name << " species " << k;
        }
    }
}

TEST_F(SmallMixture, MultiFluxesSolveStefanMaxwell) {
    // Binary coefficients D_ij: a trace of i in pure j has D_im = D_ij.
    std::unique_ptr<gas::Transport> mix(gas::newTransportMgr("Mix", &gas));
    const char* names[3] = {"H2", "N2", "H2O"};
    double Dij[3][3] = {}, d[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j) {
                gas.setState_TPX(900.0, 101325.0, std::string(names[i]) + ":1e-10, " + names[j] + ":1");
                mix->getMixDiffCoeffs(d);
                Dij[i][j] = d[i];
            }
    // Consistent gradients, no temperature gradient: grad X_i = sum_j X_i X_j (V_j - V_i)/D_ij.
    std::unique_ptr<gas::Transport> multi(gas::newTransportMgr("Multi", &gas));
    gas.setState_TPX(900.0, 101325.0, "H2:0.2, N2:0.5, H2O:0.3");
    const double gradX[3] = {40.0, -15.0, -25.0}, gradT = 0.0;
    double f[3], X[3];
    multi->getSpeciesFluxes(1, &gradT, 3, gradX, 3, f);
    gas.getMoleFractions(X);
    double V[3];
    for (int k = 0; k < 3; ++k)
        V[k] = f[k] / (gas.density() * gas.massFraction(k));
    for (int i = 0; i < 3; ++i) {
        double rhs = 0.0;
        for (int j = 0; j < 3; ++j)
            if (j != i)
                rhs += X[i] * X[j] * (V[j] - V[i]) / Dij[i][j];
        EXPECT_NEAR(rhs, gradX[i], 1e-6 * 40.0) << names[i];
    }
}

TEST_F(SmallMixture, ThermalDiffusionRatioBeyondTheCollisionTables) {
    // H2-He: T* = kT/eps reaches 170 at 3400 K, past the tables' 100. The thermal diffusion
    // ratio k_T = D^T_1 Wmean^2/(rho W_1 W_2 D_12) hardly depends on temperature there (the
    // collision-integral ratios level off); for the equimolar mixture it is about -0.037
    // (thermal diffusion factor 0.15, the light H2 towards the hot side).
    gas::IdealGasMix light(file(), "light");
    std::unique_ptr<gas::Transport> multi(gas::newTransportMgr("Multi", &light));
    std::unique_ptr<gas::Transport> mix(gas::newTransportMgr("Mix", &light));
    auto kT = [&](double T) {
        light.setState_TPX(T, 101325.0, "H2:0.5, HE:0.5");
        double dt[2], d[2];
        multi->getThermalDiffCoeffs(dt);
        mix->getMixDiffCoeffs(d);
        const double D12 = d[0] * light.moleFraction(1) / (1.0 - light.massFraction(0));
        const double Wmean = light.meanMolecularWeight();
        return dt[0] * Wmean * Wmean / (light.density() * light.molecularWeight(0) * light.molecularWeight(1) * D12);
    };
    const double cold = kT(1000.0);
    EXPECT_NEAR(cold, -0.037, 0.005);
    for (double T : {2000.0, 2700.0, 3400.0})
        EXPECT_NEAR(kT(T), cold, 0.02 * std::fabs(cold)) << "T = " << T;
}

TEST_F(SmallMixture, MixtureRulesAndLimits) {
    std::unique_ptr<gas::Transport> mix(gas::newTransportMgr("Mix", &gas));
    std::unique_ptr<gas::Transport> unity(gas::newTransportMgr("UnityLewis", &gas));
    double d[3];
    // A pure species diffuses into itself; the others into it.
    gas.setState_TPX(600.0, 101325.0, "N2:1");
    mix->getMixDiffCoeffs(d);
    for (double v : d)
        EXPECT_TRUE(std::isfinite(v) && v > 0.0);
    // D_km of a binary mixture: (1 - Y_k) D_12 / X_j; D scales as 1/P.
    gas.setState_TPX(600.0, 101325.0, "H2:0.4, N2:0.6");
    mix->getMixDiffCoeffs(d);
    double d2[3];
    gas.setState_TPX(600.0, 2 * 101325.0, "H2:0.4, N2:0.6");
    mix->getMixDiffCoeffs(d2);
    EXPECT_NEAR(d2[0], 0.5 * d[0], 1e-12 * d[0]);
    const double y1 = gas.massFraction(0), y2 = gas.massFraction(1);
    EXPECT_NEAR(d[0] / (1 - y1) * 0.6, d[1] / (1 - y2) * 0.4, 1e-9 * d[0]); // both give D_12
    // Unity Lewis number: every species diffuses with lambda/(rho cp).
    unity->getMixDiffCoeffs(d);
    const double alpha = unity->thermalConductivity() / (gas.density() * gas.cp_mass());
    for (double v : d)
        EXPECT_NEAR(v, alpha, 1e-12 * alpha);
    EXPECT_THROW(mix->getMultiDiffCoeffs(3, d), gas::GasError);
}

// gasprops with --transport, --gradT, --gradX and --equilibrate on the project's own mechanism.
std::string gaspropsOutput(const std::string& args, int* status) {
    const Outcome r = runTool(GASPROPS, args);
    *status = r.status;
    return r.out;
}

TEST(Gasprops, TransportAndEquilibriumKeys) {
    const std::string state = std::string(GAS_MECHANISMS) + "/propane-heptane-global.yaml --T 1500 --P 101325 "
                              "--X 'C3H8:1, O2:5, N2:18.8, H2O:0.5' ";
    int status = 0;
    for (const char* model : {"Mix", "Multi"}) {
        const YAML::Node j = YAML::Load(gaspropsOutput(state + "--transport " + model +
                                                       " --gradT 1e5 --gradX 'C3H8:-30, CO2:50' --equilibrate TP", &status));
        ASSERT_EQ(status, 0) << model;
        const std::size_t K = j["species"].size();
        EXPECT_GT(j["viscosity"].as<double>(), 0.0);
        EXPECT_GT(j["thermal_conductivity"].as<double>(), 0.0);
        EXPECT_EQ(j["mix_diff_coeffs"].size(), K);
        const bool multi = std::string(model) == "Multi";
        EXPECT_EQ(bool(j["multi_diff_coeffs"]), multi) << model;
        if (multi) {
            EXPECT_EQ(j["multi_diff_coeffs"].size(), K * K);
            EXPECT_EQ(j["thermal_diff_coeffs"].size(), K);
        }
        double sum = 0.0, fmax = 0.0;
        for (const auto& f : j["species_fluxes"]) {
            sum += f.as<double>();
            fmax = std::max(fmax, std::fabs(f.as<double>()));
        }
        EXPECT_GT(fmax, 0.0);
        EXPECT_LE(std::fabs(sum), 1e-12 * fmax) << model;
        const YAML::Node eq = j["equilibrium"];
        EXPECT_EQ(eq["T"].as<double>(), 1500.0);
        EXPECT_EQ(eq["X"].size(), K);
        EXPECT_EQ(eq["Y"].size(), K);
    }
    gaspropsOutput(state + "--equilibrate UV", &status);
    EXPECT_NE(status, 0);
    gaspropsOutput(state + "--transport Fancy", &status);
    EXPECT_NE(status, 0);
}

// --- Published data and reference values (need ../shared) ---------------------------

std::string shared(const std::string& rel) { return std::string(GAS_SHARED) + "/" + rel; }
bool haveShared() { return std::ifstream(shared("mechanisms/gri30/gri30.yaml")).good(); }
#define NEED_SHARED() \
    if (!haveShared()) GTEST_SKIP() << "../shared/mechanisms not found; validation against published data skipped"

TEST(PublishedData, PureGasViscosityAndConductivity) {
    NEED_SHARED();
    gas::IdealGasMix gas(shared("mechanisms/gri30/gri30.yaml"));
    std::unique_ptr<gas::Transport> tr(gas::newTransportMgr("Mix", &gas));
    // species, T [K], viscosity [uPa s], conductivity [mW/(m K)] (standard property tables).
    // Kinetic theory with Eucken-type internal conduction overestimates the conductivity of
    // steam by about 40 %, so only its viscosity is checked.
    struct Row { const char* sp; double T, eta, lambda; };
    const Row rows[] = {{"N2", 300, 17.9, 25.9},  {"N2", 1000, 41.5, 65.0}, {"N2", 2000, 65.0, 113.0},
                        {"O2", 300, 20.7, 26.3},  {"O2", 1000, 49.5, 71.0}, {"CO2", 300, 15.0, 16.8},
                        {"CO2", 1000, 39.5, 68.0}, {"H2", 300, 8.96, 183.0}, {"H2", 1000, 20.0, 431.0},
                        {"H2O", 600, 21.4, NAN},  {"H2O", 1000, 37.5, NAN}};
    for (const Row& r : rows) {
        gas.setState_TPX(r.T, 101325.0, std::string(r.sp) + ":1");
        EXPECT_NEAR(tr->viscosity() * 1e6, r.eta, 0.05 * r.eta) << r.sp << " " << r.T;
        if (!std::isnan(r.lambda)) {
            EXPECT_NEAR(tr->thermalConductivity() * 1e3, r.lambda, 0.08 * r.lambda) << r.sp << " " << r.T;
        }
    }
}

TEST(PublishedData, BinaryDiffusionAt300K) {
    NEED_SHARED();
    gas::IdealGasMix gas(shared("mechanisms/gri30/gri30.yaml"));
    std::unique_ptr<gas::Transport> tr(gas::newTransportMgr("Mix", &gas));
    std::vector<double> d(gas.nSpecies());
    // Trace species in N2: D_km = D_k,N2 (Marrero and Mason: H2-N2 0.78, O2-N2 0.21 cm^2/s).
    const std::pair<const char*, double> rows[] = {{"H2", 0.78e-4}, {"O2", 0.21e-4}};
    for (const auto& r : rows) {
        gas.setState_TPX(300.0, 101325.0, std::string(r.first) + ":1e-8, N2:1");
        tr->getMixDiffCoeffs(d.data());
        EXPECT_NEAR(d[gas.speciesIndex(r.first)], r.second, 0.06 * r.second) << r.first;
    }
}

// The 116-species n-heptane/iso-octane model: polar pairs, and helium's small well depth
// stretches the reduced temperatures of the collision-integral fits over the whole table.
const char* const prfModel = "Dryer_n-heptane_116_detailed";

// Compares every transport case of the reference data whose mechanism file does (or, with
// prf false, does not) name the 116-species model; returns how many it compared.
int compareTransportCases(bool prf) {
    int compared = 0;
    for (const YAML::Node& c : YAML::LoadFile(shared("reference/gas-visible.json"))["cases"]) {
        std::string mech = c["mech_file"].as<std::string>();
        if (c["transport"].IsNull() || (mech.find(prfModel) != std::string::npos) != prf)
            continue;
        ++compared;
        gas::IdealGasMix gas(shared(mech.substr(mech.find('/') + 1)));
        const std::size_t K = gas.nSpecies();
        gas.setState_TPX(c["T"].as<double>(), c["P"].as<double>(), c["X"].as<std::string>());
        const std::string model = c["transport"].as<std::string>();
        SCOPED_TRACE(mech + " " + model + " T = " + c["T"].as<std::string>());
        const YAML::Node e = c["expected"];
        std::unique_ptr<gas::Transport> tr(gas::newTransportMgr(model, &gas));
        EXPECT_NEAR(tr->viscosity(), e["viscosity"].as<double>(), 0.01 * e["viscosity"].as<double>());
        const double lambda = e["thermal_conductivity"].as<double>();
        EXPECT_NEAR(tr->thermalConductivity(), lambda, 0.01 * lambda);
        std::vector<double> v(K), gradX(K, 0.0), f(K);
        if (e["mix_diff_coeffs"]) {
            tr->getMixDiffCoeffs(v.data());
            for (std::size_t k = 0; k < K; ++k)
                EXPECT_NEAR(v[k], e["mix_diff_coeffs"][k].as<double>(), 0.01 * e["mix_diff_coeffs"][k].as<double>())
                    << gas.speciesName(k);
        }
        if (e["multi_diff_coeffs"]) {
            std::vector<double> dm(K * K);
            tr->getMultiDiffCoeffs(K, dm.data());
            for (std::size_t i = 0; i < K; ++i)
                for (std::size_t j = 0; j < K; ++j) {
                    const double ref = e["multi_diff_coeffs"][i * K + j].as<double>();
                    EXPECT_NEAR(dm[K * j + i], ref, 0.01 * std::fabs(ref)) << gas.speciesName(i) << "-" << gas.speciesName(j);
                }
        }
        // Thermal diffusion coefficients (and the fluxes) to 2 % of the largest; those of the
        // species in the mixture also to 2 % of their own.
        if (e["thermal_diff_coeffs"]) {
            tr->getThermalDiffCoeffs(v.data());
            double dmax = 0.0;
            for (std::size_t k = 0; k < K; ++k)
                dmax = std::max(dmax, std::fabs(e["thermal_diff_coeffs"][k].as<double>()));
            for (std::size_t k = 0; k < K; ++k) {
                const double ref = e["thermal_diff_coeffs"][k].as<double>();
                EXPECT_NEAR(v[k], ref, 0.02 * dmax) << gas.speciesName(k);
                if (gas.moleFraction(k) > 0.0) {
                    EXPECT_NEAR(v[k], ref, 0.02 * std::fabs(ref)) << gas.speciesName(k);
                }
            }
        }
        for (auto g = c["gradX"].begin(); g != c["gradX"].end(); ++g)
            gradX[gas.speciesIndex(g->first.as<std::string>())] = g->second.as<double>();
        const double gradT = c["gradT"].as<double>();
        tr->getSpeciesFluxes(1, &gradT, K, gradX.data(), K, f.data());
        double fmax = 0.0;
        for (std::size_t k = 0; k < K; ++k)
            fmax = std::max(fmax, std::fabs(e["species_fluxes"][k].as<double>()));
        for (std::size_t k = 0; k < K; ++k)
            EXPECT_NEAR(f[k], e["species_fluxes"][k].as<double>(), 0.02 * fmax + 1e-300) << gas.speciesName(k);
    }
    return compared;
}

bool haveReference() { return std::ifstream(shared("reference/gas-visible.json")).good(); }
#define NEED_REFERENCE() \
    if (!haveReference()) GTEST_SKIP() << "../shared/reference/gas-visible.json not found; comparison with reference values skipped"

TEST(ReferenceLibrary, TransportCases) {
    NEED_REFERENCE();
    EXPECT_GT(compareTransportCases(false), 0);
}

// Multicomponent thermal diffusion of the 116-species model (its Multi cases in the reference
// data; the Mix cases too when there are any).
TEST(ReferenceLibrary, HeptaneModelTransportCases) {
    NEED_REFERENCE();
    if (compareTransportCases(true) == 0)
        GTEST_SKIP() << "the reference data hold no transport case of " << prfModel << "; comparison skipped";
}

} // namespace
