#include <cmath>

#include <gtest/gtest.h>

#include "model/liquidProperties.h"

namespace {
const double atm = 101325.0;
}

TEST(LiquidProperties, HeatOfVaporisationDependsOnPressureOnly)
{
    const double x[] = {0.3, 0.7};
    const double hv = getLiquidHv(x, 250.0, atm);
    EXPECT_TRUE(std::isfinite(hv));
    EXPECT_GT(hv, 0.0);
    EXPECT_EQ(getLiquidHv(x, 350.0, atm), hv);
    EXPECT_NE(getLiquidHv(x, 250.0, 3 * atm), hv);
}

// The cap of the surface temperature is the bubble point of the droplet's own liquid: the pure
// fluids' normal boiling points at the ends, the mixture's bubble point in between; a pure fluid
// above its critical pressure has none, while the mixture still has one.
TEST(LiquidProperties, MaxTemperatureIsTheBubblePointOfTheLiquid)
{
    const double propane[] = {1.0, 0.0}, mixed[] = {0.5, 0.5}, heptane[] = {0.0, 1.0};
    EXPECT_NEAR(getLiquidMaxT(propane, atm), 231.04, 0.2);
    EXPECT_NEAR(getLiquidMaxT(heptane, atm), 371.53, 0.2);
    const double Tb = getLiquidMaxT(mixed, atm);
    EXPECT_GT(Tb, 231.04 + 5.0);
    EXPECT_LT(Tb, 300.0); // a bubble point lies near the light component's boiling point
    EXPECT_LT(Tb, getLiquidMaxT(mixed, 45 * atm));
    EXPECT_TRUE(std::isnan(getLiquidMaxT(propane, 45 * atm)));
    EXPECT_TRUE(std::isnan(getLiquidMaxT(heptane, 30 * atm)));
}

// Up to the critical pressure of the composition the heat of vaporisation is positive; at and
// beyond it there is none, and the pressure check refuses it with one line naming both.
TEST(LiquidProperties, PressureCheckStopsAtTheCriticalPressure)
{
    const double x[] = {0.5, 0.5};
    struct Case {
        double P;
        int status;
    };
    const double pc = 5.1269e6; // of this composition
    for (const Case& c : {Case{atm, 0}, Case{45 * atm, 0}, Case{0.999 * pc, 0}, Case{(1 - 1e-6) * pc, -1},
                          Case{55 * atm, -1}, Case{1e9, -1}}) {
        SCOPED_TRACE(c.P);
        testing::internal::CaptureStdout();
        EXPECT_EQ(checkLiquidPressure(x, c.P, "initialPressure"), c.status);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::isfinite(getLiquidHv(x, 300.0, c.P)) && getLiquidHv(x, 300.0, c.P) > 0.0, c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(printed.rfind("initialPressure: ", 0), 0u) << printed;
            EXPECT_NE(printed.find("the critical pressure of the droplet liquid"), std::string::npos) << printed;
            EXPECT_NE(printed.find("5.1269e+06 Pa"), std::string::npos) << printed; // the limit, Pa
        }
    }
}

TEST(LiquidProperties, PureComponentCompositionsStillEvaluate)
{
    const double propane[] = {1.0, 0.0}, heptane[] = {0.0, 1.0};
    // Liquid propane near its boiling point and liquid n-heptane at room temperature.
    EXPECT_NEAR(getLiquidRho(propane, 230.0, atm), 582.0, 10.0);
    EXPECT_NEAR(getLiquidRho(heptane, 298.15, atm), 680.0, 10.0);
    EXPECT_NEAR(getLiquidCp(heptane, 298.15, atm), 2240.0, 100.0);
    EXPECT_TRUE(std::isfinite(getLiquidCp(propane, 230.0, atm)));
}

TEST(LiquidProperties, StatesTheLibraryRejectsGiveNaN)
{
    const double x[] = {0.3, 0.7};
    struct Case {
        double T, P;
    };
    for (const Case& c : {Case{-10.0, atm}, Case{300.0, -1.0}, Case{NAN, atm}}) {
        SCOPED_TRACE("T=" + std::to_string(c.T) + " P=" + std::to_string(c.P));
        EXPECT_TRUE(std::isnan(getLiquidRho(x, c.T, c.P)));
        EXPECT_TRUE(std::isnan(getLiquidCp(x, c.T, c.P)));
    }
    EXPECT_TRUE(std::isnan(getLiquidHv(x, 300.0, -1.0)));
    EXPECT_TRUE(std::isnan(getLiquidMaxT(x, -1.0)));
    EXPECT_TRUE(std::isnan(getLiquidMaxT(x, 1e9))); // above the critical pressure
}
