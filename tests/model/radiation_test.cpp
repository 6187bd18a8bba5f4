// The optically thin radiative loss: its limits, its derivatives against central differences and
// its integral over the domain.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/gasState.h"
#include "model/radiation.h"
#include "recordFixture.h"

namespace {

// Five points of hot burnt gas on a stretched psi grid; the tests change point 2. The small
// mechanism has no CO or CH4; their fits are taken on propane and n-heptane, which only the
// numbers see.
class RadiationTest : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        resize(5);
        const double psi[] = {0.0, 0.1, 0.3, 0.6, 1.0};
        std::copy(psi, psi + 5, uniform.begin());
        data.gasMass = 2e-6;
        data.radiation = opticallyThinRadiationKind;
        const size_t species[radiatingSpeciesCount] = {CO2, H2O, C3H8, nC7H16};
        for (int s = 0; s < radiatingSpeciesCount; s++) data.kRadiating[s] = species[s];
        const double Y[] = {0.01, 0.02, 0.12, 0.65, 0.11, 0.09}; // C3H8 ... H2O
        for (size_t i = 1; i <= 5; i++) {
            at(i, data.kT) = 1800.0;
            at(i, data.kP) = 2.0 * atmosphere;
            for (size_t k = 1; k <= data.nsp; k++) massFraction(i, k) = Y[k - 1];
        }
        X.assign(data.nsp, 0.0);
    }

    // The loss of point 2 as the residual takes it, from the gas state of y.
    double loss()
    {
        setGasState(mix.get(), &data, y(), 2);
        mix->getMoleFractions(X.data());
        return radiativeLoss(&data, at(2, data.kT), at(2, data.kP), X.data());
    }

    std::vector<double> X;
};

TEST_F(RadiationTest, LossVanishesWhereItShould)
{
    const double hot = loss();
    EXPECT_GT(hot, 0.0);
    at(2, data.kP) *= 3.0;
    EXPECT_NEAR(loss(), 3.0 * hot, 1e-12 * hot) << "linear in the partial pressures";
    at(2, data.kT) = data.initialTemperature;
    EXPECT_EQ(loss(), 0.0) << "at the far-field temperature";
    at(2, data.kT) = 250.0;
    EXPECT_LT(loss(), 0.0) << "gas colder than the far field absorbs";
    at(2, data.kT) = 1800.0;
    data.radiation = noRadiationKind;
    EXPECT_EQ(loss(), 0.0);
    data.radiation = opticallyThinRadiationKind;
    for (size_t& k : data.kRadiating) k = 0;
    EXPECT_EQ(loss(), 0.0) << "a mechanism without radiating species";
}

// Beyond the fits' range (300-2500 K) their polynomials turn negative: gas that emits negative
// power heats itself without bound, as an extinguished flame's products did.
TEST(PlanckMeanAbsorption, StaysPositiveAndContinuousBeyondTheFits)
{
    for (int s = 0; s < radiatingSpeciesCount; s++) {
        double slope = 0.0;
        for (double T = 150.0; T <= 6000.0; T += 50.0) {
            EXPECT_GT(planckMeanAbsorption(s, T, &slope), 0.0) << radiatingSpeciesNames[s] << " at " << T << " K";
        }
        for (double end : {300.0, 2500.0}) {
            const double inside = planckMeanAbsorption(s, end, &slope);
            const double outside = planckMeanAbsorption(s, end == 300.0 ? end - 1e-9 : end + 1e-9, &slope);
            EXPECT_NEAR(outside, inside, 1e-9 * inside) << radiatingSpeciesNames[s] << " at " << end << " K";
        }
    }
}

// The energy row's terms q / (rho c_p) at fixed rho and c_p, on both sides of the CO fit's
// break at 750 K, up to flame temperatures and beyond the fits' range on both sides.
TEST_F(RadiationTest, DerivativesAgreeWithCentralDifferences)
{
    const size_t nvar = data.nvar;
    for (double T : {280.0, 400.0, 740.0, 760.0, 1500.0, 2400.0, 3000.0}) {
        at(2, data.kT) = T;
        pointValuesTag p{};
        p.X = X.data();
        loss();
        p.rho = mix->density();
        p.cp = mix->cp_mass();
        p.Wbar = mix->meanMolecularWeight();
        std::vector<double> D(nvar * nvar, 0.0);
        addRadiationDerivatives(&data, y(), 2, &p, D.data());
        for (size_t c = 0; c < nvar; c++) {
            if (c == data.kR || c == data.kMdot) continue;
            double& v = at(2, c);
            const double v0 = v, h = c == data.kT ? 1e-3 : c == data.kP ? 1.0 : 1e-5;
            v = v0 + h;
            const double up = loss();
            v = v0 - h;
            const double down = loss();
            v = v0;
            const double expected = (up - down) / (2.0 * h) / (p.rho * p.cp);
            EXPECT_NEAR(D[c * nvar + data.kT], expected, 1e-6 * std::fabs(expected) + 1e-9)
                << "T " << T << " column " << c;
            for (size_t m = 0; m < nvar; m++) {
                if (m != data.kT) {
                    EXPECT_EQ(D[c * nvar + m], 0.0) << "only the energy row";
                }
            }
        }
    }
}

// Each interior point radiates from the cell of half the gas between its neighbours; the
// boundary points radiate nothing.
TEST_F(RadiationTest, BudgetIntegratesTheLossOverTheGas)
{
    for (size_t i = 1; i <= 5; i++)
        for (size_t k = 1; k <= data.nsp; k++) massFraction(i, k) = k >= CO2 ? 0.1 : k == N2 ? 0.8 : 0.0;
    const double q = loss(), rho = mix->density();
    heatBudgetTag budget;
    ASSERT_TRUE(heatBudget(&data, 0.0, y(), &budget));
    EXPECT_NEAR(budget.radiated, q * data.gasMass * 0.5 * (1.0 + 0.6 - 0.1 - 0.0) / rho, 1e-12 * budget.radiated);
    EXPECT_EQ(budget.released, 0.0) << "no fuel, no heat release";
    data.radiation = noRadiationKind;
    ASSERT_TRUE(heatBudget(&data, 0.0, y(), &budget));
    EXPECT_EQ(budget.radiated, 0.0);
}

} // namespace
