// The structured Jacobian against whole-residual difference quotients, entry by entry.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nvector/nvector_serial.h>

#include <gas/IdealGasMix.h>
#include <gas/Transport.h>

#include "linalg/blockTridiagonal.h"
#include "model/gasState.h"
#include "model/jacobian.h"
#include "model/radiation.h"
#include "model/liquidDiffusion.h"
#include "model/liquidModel.h"
#include "model/residue.h"
#include "setup/problemSetup.h"

namespace {

struct JacobianCase {
    const char* mechanism; // "global", or a mechanism of the shared data
    const char* transport;
    int metric, dirichletInner, dirichletOuter, constantPressure;
    int liquidModel = fixedLiquidKind;
};

void PrintTo(const JacobianCase& c, std::ostream* os)
{
    *os << c.mechanism << " " << c.transport << " metric " << c.metric << " dirichletInner " << c.dirichletInner
        << " dirichletOuter " << c.dirichletOuter << " constantPressure " << c.constantPressure << " liquidModel "
        << liquidModelName(c.liquidModel);
}

std::string mechanismFile(const char* name)
{
    if (std::string(name) == "global") return MECHANISM_FILE;
    return std::string(SHARED_DIR) + "/mechanisms/" + name;
}

// Five points on a non-uniform psi grid: a cool fuel-rich surface, then hot partly burnt gas,
// uniform from point 2 outwards so that no face beyond the first carries a gradient.
class StructuredJacobianTest : public ::testing::TestWithParam<JacobianCase> {
protected:
    void SetUp() override
    {
        const JacobianCase c = GetParam();
        const std::string file = mechanismFile(c.mechanism);
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "mechanism not present: " << file;
        SUNContext_Create(nullptr, &ctx);
        mix = std::make_unique<gas::IdealGasMix>(file);
        trans.reset(gas::newTransportMgr(c.transport, mix.get()));
        UserDataTag& d = data;
        d.gas = mix.get();
        d.trans = trans.get();
        d.nsp = mix->nSpecies();
        d.liquidModel = c.liquidModel;
        setOffsets(&d);
        d.npts = 5;
        d.neq = d.nvar * d.npts;
        d.kBath = mix->speciesIndex("N2") + 1;
        d.kOxidizer = mix->speciesIndex("O2") + 1;
        const size_t heptane = mix->speciesIndex("nC7H16");
        d.kDrop[0] = mix->speciesIndex("C3H8") + 1;
        d.kDrop[1] = heptane == gas::npos ? 0 : heptane + 1;
        d.dropletComposition[0] = heptane == gas::npos ? 1.0 : 0.6;
        d.dropletComposition[1] = 1.0 - d.dropletComposition[0];
        d.metric = c.metric;
        d.dirichletInner = c.dirichletInner;
        d.dirichletOuter = c.dirichletOuter;
        d.constantPressure = c.constantPressure;
        d.domainLength = 1e-3;
        d.dPdt = 10.0;
        d.ignTime = -1.0;
        // About the gas between the first and last radius (density near 0.2 kg/m^3).
        d.gasMass = 0.2 * calc_area(300e-6, &d.metric) * 500e-6;
        psi = {0.0, 0.15, 0.4, 0.7, 1.0};
        d.uniformGrid = psi.data();
        y = N_VNew_Serial(d.neq, ctx);
        yp = N_VClone(y);
        F = N_VClone(y);
        setState();
    }
    void TearDown() override
    {
        if (!ctx) return;
        for (N_Vector v : {y, yp, F}) N_VDestroy(v);
        SUNContext_Free(&ctx);
    }

    void setPoint(size_t i, double R, double T, double P, double M, const std::vector<std::pair<const char*, double>>& Y)
    {
        double* p = N_VGetArrayPointer(y) + (i - 1) * data.nvar;
        p[data.kR] = R;
        p[data.kT] = T;
        p[data.kP] = P;
        p[data.kMdot] = M;
        for (size_t k = 0; k < data.nsp; k++) p[data.kY + k] = 1e-6; // traces of everything
        double rest = 1.0;
        for (const auto& [name, value] : Y) {
            p[data.kY + mix->speciesIndex(name)] = value;
            rest -= value;
        }
        p[data.kY + data.kBath - 1] += rest - 1e-6 * (data.nsp - Y.size());
    }

    void setState()
    {
        std::vector<std::pair<const char*, double>> surface = {{"C3H8", 0.3}, {"O2", 0.12}, {"CO2", 0.02}};
        if (data.kDrop[1]) surface.push_back({"nC7H16", 0.1});
        const std::vector<std::pair<const char*, double>> hot = {{"C3H8", 0.02}, {"O2", 0.15}, {"CO2", 0.05},
                                                                 {"H2O", 0.04}};
        const double P0 = 101325.0;
        setPoint(1, 50e-6, 230.0, P0, 2e-9, surface);
        // A droplet carrying its masses: more propane than the input's composition by now.
        if (carriesLiquidMasses(&data)) {
            double* m = N_VGetArrayPointer(y) + data.kLiquid;
            m[0] = 0.7 * 2.9e-11;
            m[1] = 0.3 * 2.9e-11;
        }
        if (resolvesLiquid(&data)) setResolvedLiquid();
        const double radii[] = {50e-6, 100e-6, 200e-6, 350e-6, 550e-6};
        for (size_t i = 2; i <= 5; i++) setPoint(i, radii[i - 1], 1700.0, P0, 2e-9 + 1e-10 * i, hot);
        double* rates = N_VGetArrayPointer(yp);
        for (size_t k = 0; k < data.neq; k++) rates[k] = 1e-3 * std::sin(1.0 + k);
        ewt.resize(data.neq);
        const double* v = N_VGetArrayPointer(y);
        for (size_t k = 0; k < data.neq; k++) {
            const size_t m = k % data.nvar;
            const double atol = m == data.kR      ? 1e-10
                                : m == data.kT    ? 1e-4
                                : m == data.kP    ? 1e-2
                                : m == data.kMdot ? 1e-14
                                : m >= data.kLiquid ? 1e-20
                                                  : 1e-12;
            ewt[k] = 1.0 / (1e-6 * std::fabs(v[k]) + atol);
        }
    }

    // Blocks whose rows call the liquid library: the surface's, and those of a resolved liquid.
    size_t liquidBlocks() const { return resolvesLiquid(&data) ? data.liquidPoints : 1; }

    // Four liquid points, hotter and richer in propane toward the centre, on the radii of a
    // nearly uniform density.
    void setResolvedLiquid()
    {
        data.liquidPoints = 4;
        data.liquidDiffusivityFactor = data.liquidConductivityFactor = 1.0;
        ASSERT_EQ(placeLiquidPoints(&data), 0);
        for (size_t l = 1; l <= 4; l++) {
            double* p = N_VGetArrayPointer(y) + (l - 1) * data.nvar + data.kLiquid;
            p[liquidTSlot] = 230.0 + 3.0 * (l - 1);
            p[liquidYSlot] = 0.25 + 0.05 * (l - 1);
            p[liquidRSlot] = 50e-6 * std::cbrt(data.liquidEta[l - 1]) * (1.0 + 1e-3 * l);
            p[liquidMSlot] = 2.9e-11;
        }
    }

    // Whole-residual central differences, with a hundred times the increment the structured
    // Jacobian takes (step 0): column k of dF/dy + cj dF/dy'.
    std::vector<double> referenceColumn(size_t k, double cj)
    {
        std::vector<double> Fminus(data.neq), column(data.neq);
        double* v = N_VGetArrayPointer(y);
        double* vp = N_VGetArrayPointer(yp);
        const double y0 = v[k], yp0 = vp[k];
        const double inc = 100.0 * std::max(std::sqrt(DBL_EPSILON) * std::fabs(y0), 1.0 / ewt[k]);
        v[k] = y0 - inc;
        vp[k] = yp0 - cj * inc;
        EXPECT_EQ(residue(0.0, y, yp, F, &data), 0);
        std::copy(N_VGetArrayPointer(F), N_VGetArrayPointer(F) + data.neq, Fminus.begin());
        v[k] = y0 + inc;
        vp[k] = yp0 + cj * inc;
        EXPECT_EQ(residue(0.0, y, yp, F, &data), 0);
        for (size_t m = 0; m < data.neq; m++) column[m] = (N_VGetArrayPointer(F)[m] - Fminus[m]) / (2.0 * inc);
        v[k] = y0;
        vp[k] = yp0;
        return column;
    }

    // Largest difference of entries in the rows of points first..last, relative to the largest
    // reference entry of each row.
    double worstRelativeDifference(SUNMatrix J, double cj, size_t first, size_t last)
    {
        const size_t nvar = data.nvar, N = data.npts;
        std::vector<std::vector<double>> reference(data.neq);
        for (size_t k = 0; k < data.neq; k++) reference[k] = referenceColumn(k, cj);
        double worst = 0.0;
        for (size_t j = first; j <= last; j++)
            for (size_t m = 0; m < nvar; m++) {
                const size_t row = (j - 1) * nvar + m;
                double scale = 0.0;
                for (size_t k = 0; k < data.neq; k++) scale = std::max(scale, std::fabs(reference[k][row]));
                for (size_t i = j > 1 ? j - 1 : 1; i <= std::min(N, j + 1); i++) {
                    const double* b = SUNBlockTridiagonalMatrix_Block(J, j - 1, int(i) - int(j));
                    for (size_t c = 0; c < nvar; c++) {
                        const double d = std::fabs(b[c * nvar + m] - reference[(i - 1) * nvar + c][row]);
                        if (d > worst * scale) {
                            worst = d / scale;
                            where = "row " + std::to_string(row) + " (point " + std::to_string(j) + ", entry "
                                    + std::to_string(m) + "), column " + std::to_string((i - 1) * nvar + c);
                        }
                    }
                }
                // Outside the three blocks the residual has no dependence, but for the rounding
                // of the liquid library's solves, which start from the last state it saw.
                const double noise = j <= liquidBlocks() ? 1e-10 * scale : 0.0;
                for (size_t k = 0; k < data.neq; k++) {
                    const size_t point = k / nvar + 1;
                    if (point + 1 < j || point > j + 1) {
                        EXPECT_LE(std::fabs(reference[k][row]), noise) << row << " " << k;
                    }
                }
            }
        return worst;
    }

    // The columns of point (from 3 outwards) that are analytic, against the quotients they
    // replace, in the rows of point - 1, point and point + 1.
    void expectAnalyticColumnsEqualQuotients(double c_j, size_t point)
    {
        SUNMatrix analytic = structured(c_j), quotients = structured(c_j, true);
        const double* v = N_VGetArrayPointer(y);
        const size_t nvar = data.nvar;
        for (size_t i = point - 1; i <= std::min(point + 1, data.npts); i++)
            for (size_t m = 0; m < nvar; m++) {
                double term = 0.0;
                for (int offset = -1; offset <= 1; offset++) {
                    const size_t other = i + offset;
                    if (other < 1 || other > data.npts) continue;
                    const double* q = SUNBlockTridiagonalMatrix_Block(quotients, i - 1, offset);
                    for (size_t c = 0; c < nvar; c++)
                        term = std::max(term, std::fabs(q[c * nvar + m] * v[(other - 1) * nvar + c]));
                }
                const int offset = int(point) - int(i);
                const double* q = SUNBlockTridiagonalMatrix_Block(quotients, i - 1, offset);
                const double* a = SUNBlockTridiagonalMatrix_Block(analytic, i - 1, offset);
                for (size_t c = data.kR; c <= data.kMdot; c++) {
                    const size_t k = (point - 1) * nvar + c;
                    const double inc = std::max(std::sqrt(DBL_EPSILON) * std::fabs(v[k]), 1.0 / ewt[k]);
                    EXPECT_NEAR(a[c * nvar + m], q[c * nvar + m],
                                1e-5 * std::fabs(q[c * nvar + m]) + 100.0 * DBL_EPSILON * term / inc)
                        << "row " << (i - 1) * nvar + m << ", column " << k << ", c_j " << c_j << ", point " << point;
                }
            }
        SUNMatDestroy(analytic);
        SUNMatDestroy(quotients);
    }

    SUNMatrix structured(double cj, bool quotientsOnly = false)
    {
        SUNMatrix J = SUNBlockTridiagonalMatrix(data.npts, data.nvar, ctx);
        jacobianWorkTag* work = newJacobianWork(&data, nullptr);
        setQuotientsOnly(work, quotientsOnly);
        EXPECT_EQ(formStructuredJacobian(&data, work, 0.0, cj, N_VGetArrayPointer(y), N_VGetArrayPointer(yp),
                                         ewt.data(), 0.0, J),
                  0);
        freeJacobianWork(work);
        return J;
    }

    SUNContext ctx = nullptr;
    std::unique_ptr<gas::IdealGasMix> mix;
    std::unique_ptr<gas::Transport> trans;
    UserDataTag data{};
    std::vector<double> psi, ewt;
    N_Vector y = nullptr, yp = nullptr, F = nullptr;
    std::string where;
};

const double cj = 2e5;

// Away from the surface the gas is uniform: there the frozen transport properties are exact,
// and only the rounding of one-sided quotients (about 3e-5 of a unit entry) may differ.
TEST_P(StructuredJacobianTest, UniformGasAgreesTightly)
{
    SUNMatrix J = structured(cj);
    EXPECT_LT(worstRelativeDifference(J, cj, 3, data.npts), 1e-4) << where;
    SUNMatDestroy(J);
}

// Across the surface gradients the frozen transport properties leave a small difference; more
// with multicomponent diffusion, whose matrices depend more strongly on the composition.
TEST_P(StructuredJacobianTest, EveryRowAgreesWithinTheFrozenTransport)
{
    SUNMatrix J = structured(cj);
    const double tolerance = std::string(GetParam().transport) == "Multi" ? 2e-2 : 1e-3;
    EXPECT_LT(worstRelativeDifference(J, cj, 1, data.npts), tolerance) << where;
    SUNMatDestroy(J);
}

// With gradients on every face, the analytic columns (radius, temperature, mass fractions,
// pressure, mass flux) equal the difference quotients they replace (at the same frozen
// transport), to the quotients' rounding, entry by entry of every row: so also the small terms a
// row's largest entries would hide (the enthalpy flux of a neighbour, thermal diffusion, the heat
// release's change with temperature). A quotient's rounding is that of its row's largest term
// over the column's increment; a term's size is an entry times its variable. The increments of
// the mass fractions and fluxes are taken large enough (1e-9 and 1e-11 absolute) for the
// quotients to stand clear of the rows' rounding, those of the radii small (1e-8 R) for their
// truncation; c_j both small, so that it does not hide the small terms of the diagonal, and as
// large as the integrator's, so that its own terms stand out.
TEST_P(StructuredJacobianTest, AnalyticColumnsEqualTheirQuotients)
{
    const double P0 = 101325.0;
    setPoint(2, 100e-6, 900.0, P0, 2.1e-9, {{"C3H8", 0.1}, {"O2", 0.1}, {"CO2", 0.03}, {"H2O", 0.02}});
    setPoint(3, 200e-6, 1500.0, P0, 2.2e-9, {{"C3H8", 0.03}, {"O2", 0.12}, {"CO2", 0.06}, {"H2O", 0.05}});
    setPoint(4, 350e-6, 1900.0, P0, 2.3e-9, {{"C3H8", 0.005}, {"O2", 0.16}, {"CO2", 0.08}, {"H2O", 0.07}});
    setPoint(5, 550e-6, 1600.0, P0, 2.4e-9, {{"O2", 0.2}, {"CO2", 0.02}, {"H2O", 0.01}});
    const double* v = N_VGetArrayPointer(y);
    for (size_t k = 0; k < data.neq; k++) {
        const size_t m = k % data.nvar;
        const double atol = m == data.kMdot ? 1e-11 : m >= data.kY && m < data.kY + data.nsp ? 1e-9 : 0.0;
        if (atol > 0.0) ewt[k] = 1.0 / (1e-6 * std::fabs(v[k]) + atol);
        if (m == data.kR) ewt[k] = 1.0 / (1e-8 * std::fabs(v[k])); // the fluxes' 1/dr curves within a step of 1e-6 R
    }
    // Point 3 has interior neighbours, point 4 the outer boundary, point 5 is the outer boundary;
    // the faces' areas of the mean radius, then of steady conduction (a resolved surface).
    for (int resolved : {0, 1}) {
        data.problemType = resolved ? 2 : 0;
        data.surfaceRefinement = resolved ? 0.5 : 0.0;
        for (size_t point : {3, 4, 5})
            for (double c_j : {1.0, cj}) expectAnalyticColumnsEqualQuotients(c_j, point);
    }
}

// Two threads, each with gas objects of its own, give the same residual and Jacobian as one; in
// the rows that call the liquid library (the surface's, a resolved liquid's) only to a small part
// of the row, as its solves start from the last state the calling thread saw.
TEST_P(StructuredJacobianTest, TwoThreadsGiveTheSameEntries)
{
    const size_t n = data.neq;
    SUNMatrix one = structured(cj);
    residue(0.0, y, yp, F, &data);
    const std::vector<double> F1(N_VGetArrayPointer(F), N_VGetArrayPointer(F) + n);

    auto gas2 = std::make_unique<gas::IdealGasMix>(mechanismFile(GetParam().mechanism));
    std::unique_ptr<gas::Transport> trans2(gas::newTransportMgr(GetParam().transport, gas2.get()));
    gas::IdealGasMix* gases[] = {mix.get(), gas2.get()};
    gas::Transport* managers[] = {trans.get(), trans2.get()};
    data.nThreads = 2;
    data.threadGas = gases;
    data.threadTrans = managers;
    SUNMatrix two = structured(cj);
    residue(0.0, y, yp, F, &data);
    for (size_t k = 0; k < n; k++)
        EXPECT_NEAR(N_VGetArrayPointer(F)[k], F1[k], k < liquidBlocks() * data.nvar ? 1e-13 * std::fabs(F1[k]) : 0.0) << k;
    const size_t nvar = data.nvar;
    for (size_t i = 0; i < data.npts; i++)
        for (size_t m = 0; m < nvar; m++) {
            double scale = 0.0;
            for (int offset = -1; offset <= 1; offset++)
                for (size_t c = 0; c < nvar; c++)
                    scale = std::max(scale, std::fabs(SUNBlockTridiagonalMatrix_Block(one, i, offset)[c * nvar + m]));
            for (int offset = -1; offset <= 1; offset++)
                for (size_t c = 0; c < nvar; c++)
                    ASSERT_NEAR(SUNBlockTridiagonalMatrix_Block(two, i, offset)[c * nvar + m],
                                SUNBlockTridiagonalMatrix_Block(one, i, offset)[c * nvar + m],
                                i < liquidBlocks() ? 1e-4 * scale : 0.0)
                        << "row " << i * nvar + m;
        }
    data.nThreads = 1;
    data.threadGas = nullptr;
    data.threadTrans = nullptr;
    SUNMatDestroy(one);
    SUNMatDestroy(two);
}

// The radiative loss enters only the energy rows of the interior points, through its own
// derivatives: the difference it makes to the structured Jacobian (radiation on less off) equals
// the difference it makes to the reference quotients, entry by entry. The loss is far smaller
// than the other terms of the energy row, so only the difference shows a fault in it. CO and CH4
// are added at point 3 where the mechanism has them, so that all four fits take part. The
// increments of radii, mass fractions and fluxes are taken larger than the integrator's, so that
// the rounding of the rows' large chemistry terms stays below the loss's derivatives.
TEST_P(StructuredJacobianTest, RadiationTermsFollowTheQuotients)
{
    data.initialTemperature = 300.0;
    for (size_t k = 0; k < data.neq; k++) {
        const size_t m = k % data.nvar;
        const bool kept = m == data.kT || m == data.kP || m >= data.kLiquid; // the droplet's masses are tiny
        const double atol = m == data.kR ? 1e-8 : m == data.kMdot ? 1e-12 : kept ? 0.0 : 1e-9;
        if (atol > 0.0) ewt[k] = 1.0 / (1e-6 * std::fabs(N_VGetArrayPointer(y)[k]) + atol);
    }
    for (int s = 0; s < radiatingSpeciesCount; s++) {
        const size_t k = mix->speciesIndex(radiatingSpeciesNames[s]);
        data.kRadiating[s] = k == gas::npos ? 0 : k + 1;
    }
    if (data.kRadiating[3]) setPoint(3, 200e-6, 1400.0, 101325.0, 2.3e-9, {{"CO2", 0.05}, {"H2O", 0.04}, {"CO", 0.03},
                                                                          {"CH4", 0.01}, {"O2", 0.1}});
    std::vector<std::vector<double>> reference[2];
    SUNMatrix J[2];
    std::vector<double> rows[2];
    for (int on = 0; on < 2; on++) {
        data.radiation = on ? opticallyThinRadiationKind : noRadiationKind;
        J[on] = structured(cj);
        for (size_t k = 0; k < data.neq; k++) reference[on].push_back(referenceColumn(k, cj));
        ASSERT_EQ(residue(0.0, y, yp, F, &data), 0);
        rows[on].assign(N_VGetArrayPointer(F), N_VGetArrayPointer(F) + data.neq);
    }
    const size_t nvar = data.nvar;
    for (size_t row = 0; row < data.neq; row++) {
        const size_t j = row / nvar + 1, m = row % nvar;
        const bool radiates = m == data.kT && j > 1 && j < data.npts;
        EXPECT_EQ(rows[1][row] != rows[0][row], radiates) << "row " << row;
        if (!radiates) continue;
        double scale = 0.0, term = 0.0;
        for (size_t k = 0; k < data.neq; k++) {
            scale = std::max(scale, std::fabs(reference[1][k][row] - reference[0][k][row]));
            term = std::max(term, std::fabs(reference[0][k][row] * N_VGetArrayPointer(y)[k]));
        }
        ASSERT_GT(scale, 0.0);
        for (size_t i = j - 1; i <= j + 1; i++)
            for (size_t c = 0; c < nvar; c++) {
                const size_t k = (i - 1) * nvar + c;
                const int offset = int(i) - int(j);
                const double expected = reference[1][k][row] - reference[0][k][row];
                const double got = SUNBlockTridiagonalMatrix_Block(J[1], j - 1, offset)[c * nvar + m]
                                   - SUNBlockTridiagonalMatrix_Block(J[0], j - 1, offset)[c * nvar + m];
                // The rounding of the row's largest term in the quotients the two sides take of it
                // (the structured Jacobian's at the integrator's increment, the reference's at a
                // hundred times that), on and off.
                const double inc = std::max(std::sqrt(DBL_EPSILON) * std::fabs(N_VGetArrayPointer(y)[k]), 1.0 / ewt[k]);
                const double rounding = 2.0 * 1.01 * 100.0 * DBL_EPSILON * term / inc;
                EXPECT_NEAR(got, expected, 1e-3 * std::fabs(expected) + 1e-4 * scale + rounding)
                    << "row " << row << " column " << k;
            }
    }
    for (SUNMatrix m : J) SUNMatDestroy(m);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StructuredJacobianTest,
    ::testing::Values(JacobianCase{"global", "Mix", 2, 0, 0, 1}, JacobianCase{"global", "Mix", 1, 1, 1, 0},
                      JacobianCase{"global", "Multi", 0, 0, 1, 1}, JacobianCase{"global", "Multi", 2, 1, 0, 0},
                      JacobianCase{"global", "Mix", 2, 0, 0, 1, wellMixedLiquidKind},
                      JacobianCase{"global", "Multi", 0, 0, 1, 0, wellMixedLiquidKind},
                      JacobianCase{"global", "Mix", 2, 0, 0, 1, diffusionLiquidKind},
                      JacobianCase{"global", "Mix", 1, 0, 1, 0, diffusionLiquidKind},
                      JacobianCase{"gri30/gri30.yaml", "Mix", 2, 0, 0, 1},
                      JacobianCase{"gri30/gri30.yaml", "Multi", 1, 0, 1, 0}),
    [](const ::testing::TestParamInfo<JacobianCase>& info) {
        const JacobianCase& c = info.param;
        std::string name = std::string(c.mechanism) == "global" ? "global" : "gri30";
        name += std::string("_") + c.transport + "_metric" + std::to_string(c.metric);
        if (c.dirichletInner) name += "_dirichletInner";
        if (c.dirichletOuter) name += "_dirichletOuter";
        if (c.constantPressure) name += "_constantPressure";
        if (c.liquidModel != fixedLiquidKind) name += std::string("_") + liquidModelName(c.liquidModel);
        return name;
    });

} // namespace
