#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "model/classification.h"
#include "model/gasState.h"
#include "model/liquidModel.h"
#include "model/liquidProperties.h"
#include "setup/problemSetup.h"
#include "model/residue.h"
#include "solverRecord.h"

namespace {

const double Ru = 8314.4621;
const double P0 = 101325.0;
const std::vector<double> air = {0.0, 0.0, 0.233, 0.767, 0.0, 0.0};

// Relative agreement to rounding, with an absolute floor for entries near zero.
void expectClose(double actual, double expected, const char* what, double floor = 1e-300)
{
    EXPECT_NEAR(actual, expected, 1e-11 * std::fabs(expected) + floor) << what;
}

class ResidualTest : public ::testing::Test {
protected:
    // Four points from a surface rich in fuel vapour to air, on a non-uniform psi grid, with
    // non-zero time derivatives so that every derivative term shows.
    void setDroplet(double T1 = 225.0)
    {
        r.setPoint(1, 50e-6, T1, {0.20, 0.10, 0.16, 0.52, 0.01, 0.01}, P0, 2e-9);
        r.setPoint(2, 60e-6, 400.0, {0.08, 0.04, 0.20, 0.66, 0.01, 0.01}, P0 + 75.0, 2.5e-9);
        r.setPoint(3, 80e-6, 800.0, {0.0, 0.0, 0.22, 0.76, 0.01, 0.01}, P0 + 30.0, 3e-9);
        r.setPoint(4, 110e-6, 1200.0, air, P0 - 20.0, 3.5e-9);
        r.psi = {0.0, 0.2, 0.5, 1.0};
        r.data.gasMass = 2e-12;
        for (size_t i = 1; i <= r.data.npts; i++) {
            r.rate(i, r.data.kR) = -0.01 * i;
            r.rate(i, r.data.kT) = 5.0 * i;
            r.rate(i, r.data.kP) = 40.0 * i;
            for (size_t k = 1; k <= r.data.nsp; k++) r.rate(i, r.kY(k)) = 0.3 * k - 0.1 * i;
        }
    }

    int evaluate(double t = 0.0) { return residue(t, r.yv, r.ydotv, r.Fv, &r.data); }
    double area(double R) const { return calc_area(R, &r.data.metric); }
    double rho(size_t i)
    {
        setGas(&r.data, r.y(), i);
        return r.data.gas->density();
    }

    SolverRecord r;
};

// ---------------------------------------------------------------------------------------------
// A consistent state: uniform gas at rest with psi placed from its radii.

TEST_F(ResidualTest, UniformQuiescentGasHasZeroResidualAwayFromTheSurface)
{
    // Cold enough for the liquid at the surface, which makes the surface state itself valid.
    r.resize(6);
    const std::vector<double> products = {0.0, 0.0, 0.15, 0.75, 0.06, 0.04};
    for (size_t i = 1; i <= 6; i++) r.setPoint(i, 1e-4 * (1.0 + 0.3 * i * i), 225.0, products, P0);
    r.placePsiFromRadii();
    ASSERT_EQ(evaluate(), 0);
    for (size_t i = 2; i <= 6; i++) {
        SCOPED_TRACE("point " + std::to_string(i));
        double radiusScale = 2.0 / (2.0 * rho(i) * area(r.at(i, r.data.kR)));
        EXPECT_NEAR(r.res(i, r.data.kR), 0.0, 1e-12 * radiusScale);
        EXPECT_NEAR(r.res(i, r.data.kT), 0.0, 1e-9);
        for (size_t k = 1; k <= r.data.nsp; k++) EXPECT_NEAR(r.res(i, r.kY(k)), 0.0, 1e-15) << "species " << k;
        EXPECT_EQ(r.res(i, r.data.kP), 0.0);
        EXPECT_EQ(r.res(i, r.data.kMdot), 0.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Droplet surface.

struct SurfaceCase {
    const char* name;
    int metric;
    double T1;
    int dirichletInner;
    int quasiSteady;
    bool capped; // T1 above the saturation temperature of propane
};

class SurfaceTest : public ResidualTest, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(SurfaceTest, PointOneEntriesMatchHandComputedValues)
{
    const SurfaceCase& c = GetParam();
    r.data.metric = c.metric;
    r.data.dirichletInner = c.dirichletInner;
    r.data.quasiSteady = c.quasiSteady;
    setDroplet(c.T1);
    ASSERT_EQ(evaluate(), 0);
    UserDataTag& d = r.data;

    const double* x = d.dropletComposition;
    double R1 = r.at(1, d.kR), R2 = r.at(2, d.kR), T1 = r.at(1, d.kT), T2 = r.at(2, d.kT);
    double P1 = r.at(1, d.kP), M1 = r.at(1, d.kMdot);
    double rhol = getLiquidRho(x, T1, P1), cl = getLiquidCp(x, T1, P1), hv = getLiquidHv(x, T1, P1);
    double rhof, lambdaf;
    std::vector<double> j(d.nsp);
    getTransport(&d, r.y(), 1, &rhof, &lambdaf, j.data());
    double A1 = area(R1), Af = area(0.5 * (R1 + R2));

    // Mean molecular weight of the surface gas itself.
    double inverseW = 0.0;
    for (size_t k = 1; k <= d.nsp; k++) inverseW += r.at(1, r.kY(k)) / d.gas->molecularWeight(k - 1);
    double Wbar = 1.0 / inverseW;
    double pPropane = x[0] * 1e5 * std::pow(10.0, 4.53678 - 1149.36 / (T1 + 24.906));
    double pHeptane = x[1] * 1e5 * std::pow(10.0, 4.02832 - 1268.636 / (T1 - 56.199));
    double Y1 = r.at(1, r.kY(SolverRecord::C3H8)), Y2 = r.at(1, r.kY(SolverRecord::nC7H16));
    double stefan = (j[0] + j[1]) * Af / (1.0 - Y1 - Y2);

    double Rdot1 = r.rate(1, d.kR), Tdot1 = r.rate(1, d.kT);
    // The receding surface also follows the thermal expansion of the liquid:
    // d(rho_l R^(m+1)/(m+1))/dt = -M1 for metric m.
    double dimension = c.metric + 1.0;
    double drholdT = (getLiquidRho(x, T1 + 0.01, P1) - getLiquidRho(x, T1 - 0.01, P1)) / 0.02;
    double expansion = R1 * drholdT * Tdot1 / (dimension * rhol);
    expectClose(r.res(1, d.kR), c.quasiSteady ? Rdot1 : Rdot1 + M1 / (rhol * A1) + expansion, "F[R1]");
    expectClose(r.res(1, r.kY(SolverRecord::C3H8)), Y1 - pPropane * d.gas->molecularWeight(0) / (Wbar * P1),
                "F[Y1,propane]");
    expectClose(r.res(1, r.kY(SolverRecord::nC7H16)), Y2 - pHeptane * d.gas->molecularWeight(1) / (Wbar * P1),
                "F[Y1,heptane]");
    expectClose(r.res(1, d.kMdot), M1 - stefan, "F[M1]");
    for (size_t k : {SolverRecord::O2, SolverRecord::CO2, SolverRecord::H2O})
        expectClose(r.res(1, r.kY(k)), j[k - 1] * Af + r.at(1, r.kY(k)) * M1, "F[Y1,k]");
    double others = 0.0;
    for (size_t k = 1; k <= d.nsp; k++)
        if (k != d.kBath) others += r.at(1, r.kY(k));
    expectClose(r.res(1, r.kY(d.kBath)), 1.0 - others - r.at(1, r.kY(d.kBath)), "F[Y1,bath]", 1e-16);
    expectClose(r.res(1, d.kP), r.at(2, d.kP) - P1, "F[P1]");

    double FT1;
    if (c.dirichletInner) {
        double h = d.gasMass * (r.psi[1] - r.psi[0]);
        FT1 = rhof * lambdaf * Af * Af * (T2 - T1) / h / hv - stefan;
    } else if (c.capped) {
        ASSERT_LT(getLiquidMaxT(x, P1), T1);
        FT1 = Tdot1;
    } else {
        ASSERT_GE(getLiquidMaxT(x, P1), T1);
        double md = rhol * std::pow(R1, dimension) / dimension;
        // Each component evaporates with its own latent heat at the surface temperature.
        double L[2];
        getLatentHeats(x, T1, P1, L);
        double evaporation = (Y1 * M1 + j[0] * Af) * L[0] + (Y2 * M1 + j[1] * Af) * L[1];
        FT1 = Tdot1 - (lambdaf * Af * (T2 - T1) / (R2 - R1) - evaporation) / (md * cl);
    }
    expectClose(r.res(1, d.kT), FT1, "F[T1]");
}

INSTANTIATE_TEST_SUITE_P(Forms, SurfaceTest,
                         ::testing::Values(SurfaceCase{"spherical", 2, 225.0, 0, 0, false},
                                           SurfaceCase{"cartesian", 0, 225.0, 0, 0, false},
                                           SurfaceCase{"aboveSaturation", 2, 250.0, 0, 0, true},
                                           SurfaceCase{"quasiSteady", 2, 225.0, 0, 1, false},
                                           SurfaceCase{"dirichletInner", 2, 225.0, 1, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A well-mixed droplet carries its component masses: their rows lose each component's own flux,
// the radius is that of their sum at the density of their composition, and Raoult's law, the
// liquid properties and the energy balance take that composition, not the input's. Every other
// point's slots are identity rows.
TEST_F(ResidualTest, WellMixedDropletFollowsItsComponentMasses)
{
    UserDataTag& d = r.data;
    d.liquidModel = wellMixedLiquidKind;
    setOffsets(&d);
    r.resize(4);
    setDroplet();
    const double m[2] = {0.2e-11, 2.5e-11}, mdot[2] = {-3e-9, -1e-9};
    for (int c = 0; c < 2; c++) {
        r.at(1, d.kLiquid + c) = m[c];
        r.rate(1, d.kLiquid + c) = mdot[c];
        r.at(3, d.kLiquid + c) = 0.1 * (c + 1);
    }
    ASSERT_EQ(evaluate(), 0);

    double w[2] = {m[0] / (m[0] + m[1]), m[1] / (m[0] + m[1])}, x[2];
    liquidMoleFractions(w, x);
    ASSERT_LT(x[0], 0.5 * d.dropletComposition[0]);
    const double R1 = r.at(1, d.kR), R2 = r.at(2, d.kR), T1 = r.at(1, d.kT), T2 = r.at(2, d.kT);
    const double P1 = r.at(1, d.kP), M1 = r.at(1, d.kMdot);
    const double rhol = getLiquidRho(x, T1, P1), cl = getLiquidCp(x, T1, P1);
    expectClose(r.res(1, d.kR), R1 - std::cbrt(3.0 * (m[0] + m[1]) / rhol), "F[R1]");

    double rhof, lambdaf;
    std::vector<double> j(d.nsp);
    getTransport(&d, r.y(), 1, &rhof, &lambdaf, j.data());
    const double Af = area(0.5 * (R1 + R2));
    double inverseW = 0.0;
    for (size_t k = 1; k <= d.nsp; k++) inverseW += r.at(1, r.kY(k)) / d.gas->molecularWeight(k - 1);
    const size_t species[2] = {SolverRecord::C3H8, SolverRecord::nC7H16};
    double evaporation = 0.0, L[2];
    getLatentHeats(x, T1, P1, L);
    for (int c = 0; c < 2; c++) {
        const double Yc = r.at(1, r.kY(species[c])), flux = Yc * M1 + j[c] * Af;
        expectClose(r.res(1, d.kLiquid + c), mdot[c] + flux, "F[md]");
        expectClose(r.res(1, r.kY(species[c])),
                    Yc - getVapourPressure(x, c, T1) * d.gas->molecularWeight(c) * inverseW / P1, "F[Y1,droplet]");
        evaporation += flux * L[c];
        expectClose(r.res(3, d.kLiquid + c), 0.1 * (c + 1), "F[slot, point 3]");
        expectClose(r.res(2, d.kLiquid + c), 0.0, "F[slot, point 2]");
    }
    ASSERT_LT(T1, getRaoultBubblePoint(x, P1));
    const double FT1 = r.rate(1, d.kT) - (lambdaf * Af * (T2 - T1) / (R2 - R1) - evaporation) / ((m[0] + m[1]) * cl);
    expectClose(r.res(1, d.kT), FT1, "F[T1]");
}

// A component of zero fraction that is no species of the mechanism (kDrop 0) neither evaporates
// nor enters the Stefan flux; the species in its place keeps an ordinary surface row.
TEST_F(ResidualTest, ZeroFractionComponentWithoutSpeciesHasNoVapour)
{
    r.data.dropletComposition[0] = 1.0;
    r.data.dropletComposition[1] = 0.0;
    r.data.kDrop[1] = 0;
    setDroplet();
    ASSERT_EQ(evaluate(), 0);
    UserDataTag& d = r.data;
    double rhof, lambdaf;
    std::vector<double> j(d.nsp);
    getTransport(&d, r.y(), 1, &rhof, &lambdaf, j.data());
    double Af = area(0.5 * (r.at(1, d.kR) + r.at(2, d.kR)));
    double Y1 = r.at(1, r.kY(SolverRecord::C3H8)), M1 = r.at(1, d.kMdot);
    expectClose(r.res(1, d.kMdot), M1 - j[0] * Af / (1.0 - Y1), "F[M1]");
    size_t heptane = SolverRecord::nC7H16;
    expectClose(r.res(1, r.kY(heptane)), j[heptane - 1] * Af + r.at(1, r.kY(heptane)) * M1, "F[Y1,heptane]");
}

// ---------------------------------------------------------------------------------------------
// Interior point.

TEST_F(ResidualTest, InteriorEntriesMatchHandComputedValues)
{
    setDroplet();
    ASSERT_EQ(evaluate(), 0);
    UserDataTag& d = r.data;
    const size_t i = 2;
    auto R = [&](size_t p) { return r.at(p, d.kR); };
    auto T = [&](size_t p) { return r.at(p, d.kT); };

    double hm = d.gasMass * (r.psi[1] - r.psi[0]), hp = d.gasMass * (r.psi[2] - r.psi[1]);
    double hw = hm + hp, hc = 0.5 * hw;
    double cm = -hp / (hm * hw), c0 = (hp - hm) / (hp * hm), cp = hm / (hp * hw);

    double rhoL, lambdaL, rhoR, lambdaR;
    std::vector<double> jL(d.nsp), jR(d.nsp), omega(d.nsp), hRT(d.nsp), cpR(d.nsp);
    getTransport(&d, r.y(), 1, &rhoL, &lambdaL, jL.data());
    getTransport(&d, r.y(), 2, &rhoR, &lambdaR, jR.data());
    double AL = area(0.5 * (R(1) + R(2))), AR = area(0.5 * (R(2) + R(3)));
    double rho1 = rho(1), A1 = area(R(1)), A2 = area(R(2));
    setGas(&d, r.y(), i);
    double rho2 = d.gas->density(), cpMix = d.gas->cp_mass();
    d.gas->getNetProductionRates(omega.data());
    d.gas->getEnthalpy_RT(hRT.data());
    d.gas->getCp_R(cpR.data());

    double G = 0.0, H = 0.0;
    for (size_t k = 0; k < d.nsp; k++) {
        G += Ru * cpR[k] / d.gas->molecularWeight(k) * 0.5 * (jL[k] + jR[k]);
        H += omega[k] * hRT[k];
    }
    H *= Ru * T(i);
    double K = (rhoR * AR * AR * lambdaR * (T(3) - T(2)) / hp - rhoL * AL * AL * lambdaL * (T(2) - T(1)) / hm)
               / (hc * cpMix);
    double E = A2 * G * (cm * T(1) + c0 * T(2) + cp * T(3)) / cpMix;
    double M = r.at(i, d.kMdot);
    double FT = r.rate(i, d.kT) - r.rate(i, d.kP) / (rho2 * cpMix) + M * (T(3) - T(1)) / hw - K + E
                + H / (rho2 * cpMix);

    expectClose(r.res(i, d.kMdot), M - r.at(1, d.kMdot), "F[M2]");
    expectClose(r.res(i, d.kR), (R(2) - R(1)) / hm - 2.0 / (rho1 * A1 + rho2 * A2), "F[R2]");
    expectClose(r.res(i, d.kT), FT, "F[T2]");
    for (size_t k = 1; k <= d.nsp; k++) {
        if (k == d.kBath) continue;
        double FY = r.rate(i, r.kY(k)) + M * (r.at(3, r.kY(k)) - r.at(1, r.kY(k))) / hw
                    + (jR[k - 1] * AR - jL[k - 1] * AL) / hc - d.gas->molecularWeight(k - 1) * omega[k - 1] / rho2;
        expectClose(r.res(i, r.kY(k)), FY, ("F[Y2," + std::to_string(k) + "]").c_str());
    }
    expectClose(r.res(i, d.kP), r.at(3, d.kP) - r.at(2, d.kP), "F[P2]");
}

// The convective terms of the interior cells telescope: summed with the cell masses they leave
// only the flux through the ends, so the scheme conserves species on a stretched grid.
TEST_F(ResidualTest, ConvectionSummedOverTheCellsLeavesTheEnds)
{
    setDroplet();
    UserDataTag& d = r.data;
    const size_t N = d.npts;
    auto residualWithFlux = [&](double M) {
        for (size_t i = 1; i <= N; i++) r.at(i, d.kMdot) = M;
        EXPECT_EQ(evaluate(), 0);
        return std::vector<double>(r.F(), r.F() + d.neq);
    };
    const double M = 3e-9;
    std::vector<double> once = residualWithFlux(M), twice = residualWithFlux(2 * M);
    for (size_t k = 1; k <= d.nsp; k++) {
        if (k == d.kBath) continue;
        double sum = 0.0;
        for (size_t i = 2; i < N; i++) {
            double hc = 0.5 * d.gasMass * (r.psi[i] - r.psi[i - 2]);
            sum += hc * (twice[r.index(i, r.kY(k))] - once[r.index(i, r.kY(k))]);
        }
        auto Yk = [&](size_t i) { return r.at(i, r.kY(k)); };
        expectClose(sum, 0.5 * M * (Yk(N) + Yk(N - 1) - Yk(2) - Yk(1)), "sum of the convection", 1e-25);
    }
}

struct KernelCase {
    const char* name;
    size_t edgePoint;   // the kernel reaches exactly this point's radius
    double radiusStep;  // steps of the kernel edge away from that radius
    double timeStep;    // steps of t away from ignTime
    std::vector<size_t> heated;
};

// The ignition source enters the energy equation of interior points only, both bounds inclusive.
TEST_F(ResidualTest, IgnitionKernelHeatsInteriorPointsInsideItUpToTheIgnitionTime)
{
    const double Q = 1e10, ignTime = 1e-3, inf = std::numeric_limits<double>::infinity();
    const KernelCase cases[] = {
        {"edge on point 2", 2, 0, 0, {2}},
        {"edge just inside point 2", 2, -1, 0, {}},
        {"just after ignTime", 2, 0, 1, {}},
        {"whole domain", 4, 0, 0, {2, 3}},
    };
    setDroplet();
    ASSERT_EQ(evaluate(ignTime), 0);
    std::vector<double> cold(r.F(), r.F() + r.data.neq);
    for (const KernelCase& c : cases) {
        SCOPED_TRACE(c.name);
        double edge = r.at(c.edgePoint, r.data.kR);
        r.data.kernelSize = c.radiusStep < 0 ? std::nextafter(edge, -inf) : edge;
        r.data.ignTime = ignTime;
        r.data.QDot = Q;
        double t = c.timeStep > 0 ? std::nextafter(ignTime, inf) : ignTime;
        ASSERT_EQ(evaluate(t), 0);
        for (size_t i = 1; i <= r.data.npts; i++) {
            bool heated = std::find(c.heated.begin(), c.heated.end(), i) != c.heated.end();
            setGas(&r.data, r.y(), i);
            double expected = heated ? -Q / (r.data.gas->density() * r.data.gas->cp_mass()) : 0.0;
            size_t e = r.index(i, r.data.kT);
            EXPECT_NEAR(r.F()[e] - cold[e], expected, 1e-9 * Q / 1e3) << "point " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Outer boundary.

struct OuterCase {
    int dirichletOuter;
    int constantPressure;
};

TEST_F(ResidualTest, OuterBoundaryForms)
{
    setDroplet();
    UserDataTag& d = r.data;
    const size_t N = d.npts;
    d.dPdt = 3.0;
    d.domainLength = 2e-4;
    for (OuterCase c : {OuterCase{0, 0}, OuterCase{0, 1}, OuterCase{1, 0}, OuterCase{1, 1}}) {
        SCOPED_TRACE("dirichletOuter " + std::to_string(c.dirichletOuter) + ", constantPressure "
                     + std::to_string(c.constantPressure));
        d.dirichletOuter = c.dirichletOuter;
        d.constantPressure = c.constantPressure;
        ASSERT_EQ(evaluate(), 0);
        expectClose(r.res(N, d.kT), c.dirichletOuter ? r.rate(N, d.kT) : r.at(N, d.kT) - r.at(N - 1, d.kT), "F[TN]");
        double others = 0.0;
        for (size_t k = 1; k <= d.nsp; k++) {
            if (k == d.kBath) continue;
            double expected = c.dirichletOuter ? r.rate(N, r.kY(k)) : r.at(N, r.kY(k)) - r.at(N - 1, r.kY(k));
            expectClose(r.res(N, r.kY(k)), expected, "F[YN,k]", 1e-17);
            others += r.at(N, r.kY(k));
        }
        expectClose(r.res(N, r.kY(d.kBath)), 1.0 - others - r.at(N, r.kY(d.kBath)), "F[YN,bath]", 1e-16);
        expectClose(r.res(N, d.kP), c.constantPressure ? r.rate(N, d.kP) - d.dPdt : r.at(N, d.kR) - d.domainLength,
                    "F[PN]");
        expectClose(r.res(N, d.kMdot), r.at(N, d.kMdot) - r.at(N - 1, d.kMdot), "F[MN]");
        double h = d.gasMass * (r.psi[N - 1] - r.psi[N - 2]);
        expectClose(r.res(N, d.kR),
                    (r.at(N, d.kR) - r.at(N - 1, d.kR)) / h
                        - 2.0 / (rho(N - 1) * area(r.at(N - 1, d.kR)) + rho(N) * area(r.at(N, d.kR))),
                    "F[RN]");
    }
}

TEST_F(ResidualTest, TwoPointsCoupleTheOuterBoundaryToTheSurface)
{
    r.resize(2);
    UserDataTag& d = r.data;
    r.setPoint(1, 50e-6, 225.0, {0.20, 0.10, 0.16, 0.52, 0.01, 0.01}, P0, 2e-9);
    r.setPoint(2, 70e-6, 900.0, air, P0, 3e-9);
    r.data.gasMass = 3e-12;
    ASSERT_EQ(evaluate(), 0);
    double h = d.gasMass * (r.psi[1] - r.psi[0]);
    expectClose(r.res(2, d.kR), 20e-6 / h - 2.0 / (rho(1) * area(50e-6) + rho(2) * area(70e-6)), "F[R2]");
    expectClose(r.res(2, d.kT), 900.0 - 225.0, "F[T2]");
    expectClose(r.res(2, d.kMdot), 1e-9, "F[M2]");
    expectClose(r.res(1, d.kP), 0.0, "F[P1]");
}

// ---------------------------------------------------------------------------------------------
// Derivative content against the classification of the variables.

// An entry contains its own derivative exactly where the identity vector marks the variable
// differential, for every combination of the boundary settings.
TEST_F(ResidualTest, DerivativeContentAgreesWithTheClassification)
{
    setDroplet();
    UserDataTag& d = r.data;
    std::vector<double> id(d.neq);
    for (int flags = 0; flags < 16; flags++) {
        d.dirichletInner = flags & 1;
        d.dirichletOuter = (flags >> 1) & 1;
        d.constantPressure = (flags >> 2) & 1;
        d.quasiSteady = (flags >> 3) & 1;
        SCOPED_TRACE("dirichletInner " + std::to_string(d.dirichletInner) + ", dirichletOuter "
                     + std::to_string(d.dirichletOuter) + ", constantPressure "
                     + std::to_string(d.constantPressure) + ", quasiSteady " + std::to_string(d.quasiSteady));
        classifyVariables(id.data(), &d);
        ASSERT_EQ(evaluate(), 0);
        std::vector<double> base(r.F(), r.F() + d.neq);
        for (size_t e = 0; e < d.neq; e++) {
            double saved = r.ydot()[e];
            r.ydot()[e] = saved + 1.0;
            ASSERT_EQ(evaluate(), 0);
            bool differential = r.F()[e] != base[e];
            r.ydot()[e] = saved;
            EXPECT_EQ(differential, id[e] == 1.0)
                << "point " << e / d.nvar + 1 << ", offset " << e % d.nvar;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// States the integrator must retry.

struct RejectedCase {
    const char* name;
    void (*spoil)(SolverRecord&);
};

TEST_F(ResidualTest, RejectedOrNonFiniteStatesAreRecoverableFailures)
{
    const RejectedCase cases[] = {
        {"negative interior temperature", [](SolverRecord& s) { s.at(3, s.data.kT) = -10.0; }},
        {"negative surface temperature", [](SolverRecord& s) { s.at(1, s.data.kT) = -10.0; }},
        {"NaN radius", [](SolverRecord& s) { s.at(3, s.data.kR) = std::numeric_limits<double>::quiet_NaN(); }},
        {"NaN derivative", [](SolverRecord& s) { s.rate(2, s.data.kT) = std::numeric_limits<double>::quiet_NaN(); }},
        {"coinciding points", [](SolverRecord& s) { s.at(3, s.data.kR) = s.at(2, s.data.kR); }},
        {"zero psi spacing", [](SolverRecord& s) { s.psi[2] = s.psi[1]; }},
        {"surface too hot for the liquid", [](SolverRecord& s) { s.at(1, s.data.kT) = 1200.0; }},
        {"surface vapour only", [](SolverRecord& s) {
             s.at(1, s.kY(SolverRecord::C3H8)) = 0.6;
             s.at(1, s.kY(SolverRecord::nC7H16)) = 0.4;
         }},
    };
    for (const RejectedCase& c : cases) {
        SCOPED_TRACE(c.name);
        setDroplet();
        ASSERT_EQ(evaluate(), 0);
        c.spoil(r);
        EXPECT_EQ(evaluate(), 1);
    }
}

// The finiteness check sums in four lanes and a tail: a non-finite entry must be seen in every
// lane and in the tail, and huge, tiny and negative finite entries must pass.
TEST(AllFinite, SeesEveryNonFiniteEntryWherever)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(allFinite(nullptr, 0));
    std::vector<double> a = {1.0, -1e308, 1e308, 5e-324, -0.0, 3.0, 7.0};
    EXPECT_TRUE(allFinite(a.data(), a.size()));
    for (double bad : {inf, -inf, nan})
        for (size_t k = 0; k < a.size(); k++) {
            std::vector<double> b = a;
            b[k] = bad;
            EXPECT_FALSE(allFinite(b.data(), b.size())) << bad << " at " << k;
        }
}

} // namespace
