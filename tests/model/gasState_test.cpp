/*
 * Checks the area and heat source functions on plain numbers, then the routines that load the gas
 * object from the solution vector. The fixture fills two neighbouring points with clearly
 * different states, so that a value taken from the wrong point shows up. The face test first
 * builds its expected values through direct library calls, then puts the shared gas object in an
 * unrelated state before calling the routine under test, so nothing can be carried over.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "model/gasState.h"
#include "recordFixture.h"

TEST(CalcArea, FollowsTheMetricAndFallsBackToCartesian)
{
    struct Case {
        int metric;
        double expected;
    };
    // For metrics 0, 1 and 2 the area is 3 to that power: 1, 3 and 9. Other values, negative ones
    // included, give 1.
    for (const Case& c : {Case{0, 1.0}, Case{1, 3.0}, Case{2, 9.0}, Case{3, 1.0}, Case{-1, 1.0}})
        EXPECT_EQ(calc_area(3.0, &c.metric), c.expected) << "metric " << c.metric;
}

TEST(Qdot, BothBoundsInclusiveAndNaNNeverHeats)
{
    // nextafter yields the closest double above a bound, so the cases separate an inclusive limit
    // from the first value outside it. Comparisons with NaN are false, so heating has to depend on
    // comparisons that hold, not on ones that fail.
    const double ignTime = 1e-3, kernel = 2e-4, Q = 5e9;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double t, x, kernelSize, expected;
    };
    const Case cases[] = {
        {ignTime, kernel, kernel, Q},
        {0.0, 0.0, kernel, Q},
        {std::nextafter(ignTime, inf), kernel, kernel, 0.0},
        {ignTime, std::nextafter(kernel, inf), kernel, 0.0},
        {nan, 0.0, kernel, 0.0},
        {0.0, nan, kernel, 0.0},
        {0.0, 0.0, nan, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Qdot(&c.t, &c.x, &ignTime, &c.kernelSize, &Q), c.expected)
            << "t=" << c.t << " x=" << c.x << " kernelSize=" << c.kernelSize;
}

class GasStateTest : public RecordTest {
protected:
    // Points 1 and 2 with different temperatures, pressures and compositions; the mass
    // fractions of point 1 sum to 0.98.
    void setTwoPoints()
    {
        // Sizing comes first, as the writes below need the points to exist.
        resize(3);
        const double Y1[] = {0.05, 0.0, 0.20, 0.70, 0.02, 0.01};
        const double Y2[] = {0.01, 0.03, 0.15, 0.72, 0.05, 0.04};
        ASSERT_EQ(data.nsp, 6u);
        for (size_t k = 0; k < 6; k++) {
            massFraction(1, k + 1) = Y1[k];
            massFraction(2, k + 1) = Y2[k];
        }
        at(1, data.kR) = 1e-3;
        at(2, data.kR) = 1.2e-3;
        at(1, data.kT) = 400.0;
        at(2, data.kT) = 900.0;
        at(1, data.kP) = 101325.0;
        at(2, data.kP) = 150000.0;
    }
};

TEST_F(GasStateTest, SetGasPassesMassFractionsUnnormalised)
{
    setTwoPoints();
    setGas(&data, y(), 1);
    EXPECT_DOUBLE_EQ(mix->temperature(), 400.0);
    EXPECT_DOUBLE_EQ(mix->pressure(), 101325.0);
    // Normalising would bring this sum to 1 and raise the 0.70 of species 4 to about 0.714.
    double sum = 0.0;
    for (size_t k = 1; k <= data.nsp; k++) {
        EXPECT_DOUBLE_EQ(mix->massFraction(k - 1), massFraction(1, k)) << "species " << k;
        sum += mix->massFraction(k - 1);
    }
    EXPECT_NEAR(sum, 0.98, 1e-14);
}

// The face between points 1 and 2 against the same evaluation made by hand with the library.
TEST_F(GasStateTest, FaceStateAndFluxesMatchTheLibrary)
{
    setTwoPoints();
    const size_t nsp = data.nsp;
    std::vector<double> X1(nsp), X2(nsp), gradX(nsp), Yf(nsp), expectedFlux(nsp);
    mix->setState_TPY(400.0, 101325.0, "C3H8:1");
    mix->setMassFractions_NoNorm(&massFraction(1, 1));
    mix->getMoleFractions(X1.data());
    mix->setMassFractions_NoNorm(&massFraction(2, 1));
    mix->getMoleFractions(X2.data());
    for (size_t k = 0; k < nsp; k++) {
        // Mole fractions are differenced over the 2e-4 between the radii, while the face
        // composition averages mass fractions: species 1 gets 0.5 * (0.05 + 0.01) = 0.03.
        gradX[k] = (X2[k] - X1[k]) / (at(2, data.kR) - at(1, data.kR));
        Yf[k] = 0.5 * (massFraction(1, k + 1) + massFraction(2, k + 1));
    }
    const double gradT = 500.0 / (at(2, data.kR) - at(1, data.kR));
    // The mean of 400 and 900. Pressure is set last, so the density and conductivity read
    // afterwards belong to the complete face state.
    mix->setTemperature(650.0);
    mix->setMassFractions_NoNorm(Yf.data());
    mix->setPressure(101325.0);
    const double expectedRho = mix->density();
    const double expectedLambda = transport->thermalConductivity();
    transport->getSpeciesFluxes(1, &gradT, nsp, gradX.data(), nsp, expectedFlux.data());

    mix->setState_TPX(1500.0, 5e5, "N2:1"); // any other state, to be overwritten
    double rho = 0.0, lambda = 0.0;
    std::vector<double> flux(nsp, 0.0);
    getTransport(&data, y(), 1, &rho, &lambda, flux.data());

    EXPECT_DOUBLE_EQ(rho, expectedRho);
    EXPECT_DOUBLE_EQ(lambda, expectedLambda);
    for (size_t k = 0; k < nsp; k++) {
        EXPECT_DOUBLE_EQ(flux[k], expectedFlux[k]) << "species " << k + 1;
        EXPECT_DOUBLE_EQ(mix->massFraction(k), Yf[k]) << "face mass fraction " << k + 1;
    }
    // The gas object is left in the face state, at the pressure of the left point.
    EXPECT_DOUBLE_EQ(mix->temperature(), 650.0);
    // A mean of the two pressures would give 125662.5 instead.
    EXPECT_DOUBLE_EQ(mix->pressure(), 101325.0);
    EXPECT_DOUBLE_EQ(mix->density(), rho);
    // Guards against a comparison of zeros, which would pass without testing any flux.
    EXPECT_GT(std::fabs(flux[C3H8 - 1]), 0.0);
}
