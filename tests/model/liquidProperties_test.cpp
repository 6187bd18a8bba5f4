#include <cmath>

#include <gtest/gtest.h>

#include "model/liquidProperties.h"

namespace {
const double atm = 101325.0;
}

// Latent heat of component c of the liquid x at (T, P).
double latentHeat(int c, double T, const double* x, double P = atm)
{
    double L[2];
    getLatentHeats(x, T, P, L);
    return L[c];
}

// The latent heat is that of the liquid's own temperature, against published enthalpies of
// vaporisation (NIST Chemistry WebBook: propane 425.4 kJ/kg at its normal boiling point from its
// saturation tables, n-heptane 36.57 kJ/mol at 298.15 K and 31.77 kJ/mol at its normal boiling
// point), below the critical temperature the pure fluid's whatever the liquid and the pressure.
TEST(LiquidProperties, LatentHeatIsThatOfTheLiquidTemperature)
{
    struct Case {
        int component;
        double T, expected; // K, J/kg
    };
    const double x[] = {0.5, 0.5}, heptane[] = {0.0, 1.0};
    for (const Case& c : {Case{0, 231.04, 425.4e3}, Case{1, 298.15, 36.57e6 / 100.204},
                          Case{1, 371.53, 31.77e6 / 100.204}}) {
        SCOPED_TRACE("component " + std::to_string(c.component) + " at " + std::to_string(c.T) + " K");
        EXPECT_NEAR(latentHeat(c.component, c.T, x), c.expected, 0.01 * c.expected);
        EXPECT_EQ(latentHeat(c.component, c.T, x), latentHeat(c.component, c.T, heptane, 20 * atm));
    }
    // Toward the critical point the latent heat falls: n-heptane at 500 K has far less than at its
    // boiling point, which a latent heat taken at the saturation state of the pressure misses.
    EXPECT_NEAR(latentHeat(1, 500.0, heptane, 20 * atm), 178e3, 3e3);
}

// Above propane's critical temperature (369.9 K) the pure fluid's latent heat is gone, but
// propane dissolved in a heptane-rich liquid at high pressure still takes heat to leave it: its
// partial latent heat, which falls smoothly with T and with no step in x down to a liquid with
// none of it (toward which a well-mixed droplet evaporates it). n-heptane below its own critical
// temperature keeps the pure fluid's.
TEST(LiquidProperties, AboveItsCriticalTemperatureAComponentStillTakesHeatToLeave)
{
    const double P = 45 * atm, lean[] = {0.1, 0.9}, none[] = {0.0, 1.0}, trace[] = {1e-9, 1.0 - 1e-9};
    double last = HUGE_VAL;
    for (double T : {370.0, 380.0, 400.0, 415.0}) {
        SCOPED_TRACE(T);
        const double L = latentHeat(0, T, lean, P);
        EXPECT_GT(L, 200e3);
        EXPECT_LT(L, last);
        last = L;
        EXPECT_NEAR(latentHeat(0, T, trace, P), latentHeat(0, T, none, P), 1e-6 * L);
        EXPECT_EQ(latentHeat(1, T, lean, P), latentHeat(1, T, none, atm));
    }
}

// The mixture's latent heat is the components' at the liquid's temperature weighted by their
// mass fractions; a component of no mass adds nothing.
TEST(LiquidProperties, MixtureLatentHeatWeightsTheComponentsByMass)
{
    const double x[] = {0.5, 0.5}, heptane[] = {0.0, 1.0};
    double w[2];
    liquidMassFractions(x, w);
    EXPECT_NEAR(w[0], 44.097 / (44.097 + 100.204), 1e-4);
    EXPECT_DOUBLE_EQ(w[0] + w[1], 1.0);
    for (double T : {240.0, 300.0, 360.0, 400.0}) {
        SCOPED_TRACE(T);
        const double P = 45 * atm;
        EXPECT_NEAR(getLiquidHv(x, T, P), w[0] * latentHeat(0, T, x, P) + w[1] * latentHeat(1, T, x, P),
                    1e-9 * getLiquidHv(x, T, P));
        EXPECT_EQ(getLiquidHv(heptane, T, P), latentHeat(1, T, heptane, P));
    }
    EXPECT_GT(getLiquidHv(x, 240.0, atm), getLiquidHv(x, 300.0, atm));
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

// Up to the critical pressure of the composition the liquid has bubble and dew points; at and
// beyond it there are none, and the pressure check refuses it with one line naming both.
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
    EXPECT_TRUE(std::isnan(getLiquidHv(x, NAN, atm)));
    for (const Case& c : {Case{-10.0, atm}, Case{400.0, -1.0}}) {
        SCOPED_TRACE("T=" + std::to_string(c.T) + " P=" + std::to_string(c.P));
        EXPECT_TRUE(std::isnan(latentHeat(0, c.T, x, c.P)) && std::isnan(latentHeat(1, c.T, x, c.P)));
    }
    EXPECT_TRUE(std::isnan(getLiquidMaxT(x, -1.0)));
    EXPECT_TRUE(std::isnan(getLiquidMaxT(x, 1e9))); // above the critical pressure
}
