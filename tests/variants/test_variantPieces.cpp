// The pieces in which the variant builds differ, on small fixtures: when each move-check form
// moves, the cool-side isotherm, the tolerance relaxation and the fixed droplet laws.
#include <gtest/gtest.h>

#include <cmath>

#include "dropletLaws.h"
#include "linalg/solution.h"
#include "moveChecks.h"
#include "run/hygiene.h"
#include "run/timeLoop.h"
#include "variant.h"

namespace {

struct MoveCase {
    const char* form;
    const moveCheckTag* check;
    double dxRatio;
    double rise; // peak temperature above initialTemperature [K]
    bool moves;
};

const MoveCase moveCases[] = {
    // The solver's window, kept by solver-a and form D: one to two leastMove at any temperature.
    {"solver", &solverMoveCheck, 1.0, 0.0, true},
    {"solver", &solverMoveCheck, 2.0, -50.0, true},
    {"solver", &solverMoveCheck, 3.0, 500.0, false},
    {"solver", &solverMoveCheck, 0.99, 500.0, false},
    {"D", &moveCheckD, 1.5, 0.0, true},
    {"D", &moveCheckD, 2.01, 0.0, false},
    // Form B: no upper bound, but only after a 150 K rise.
    {"B", &moveCheckB, 3.0, 150.0, true},
    {"B", &moveCheckB, 3.0, 149.9, false},
    {"B", &moveCheckB, 100.0, 151.0, true},
    {"B", &moveCheckB, 0.99, 500.0, false},
    // Form C: from a hundredth of a leastMove, after the same rise.
    {"C", &moveCheckC, 0.01, 150.0, true},
    {"C", &moveCheckC, 0.009, 500.0, false},
    {"C", &moveCheckC, 0.01, 149.0, false},
    {"E", &moveCheckE, 1.0, 0.0, true},
    {"E", &moveCheckE, 3.0, 0.0, false},
    {"F", &moveCheckF, 2.0, 0.0, true},
    {"F", &moveCheckF, 0.5, 0.0, false},
};

TEST(MoveCheckForms, MoveOnlyInsideTheirWindowAndAfterTheirRise)
{
    for (const MoveCase& c : moveCases)
        EXPECT_EQ(moveWanted(c.check, c.dxRatio, c.rise), c.moves)
            << "form " << c.form << " dxRatio " << c.dxRatio << " rise " << c.rise;
}

TEST(MoveCheckForms, BAndCCentreOnTheFlameTheOthersAhead)
{
    EXPECT_FALSE(moveCheckB.ahead);
    EXPECT_FALSE(moveCheckC.ahead);
    for (const moveCheckTag* f : {&solverMoveCheck, &moveCheckD, &moveCheckE, &moveCheckF}) EXPECT_TRUE(f->ahead);
}

TEST(MoveCheckForms, NanRiseNeverMovesAGatedForm)
{
    EXPECT_FALSE(moveWanted(&moveCheckB, 5.0, NAN));
}

// T(p) of a three-variable block, positions 0, 0.25, ...
struct Profile {
    std::vector<double> y, x;
    explicit Profile(std::vector<double> T)
    {
        for (size_t p = 0; p < T.size(); p++) {
            y.insert(y.end(), {0.0, T[p], 0.0});
            x.push_back(0.25 * p);
        }
    }
    double cool(double Tiso) const { return coolIsothermPosition(y.data(), Tiso, 1, 3, x.data(), x.size()); }
};

TEST(CoolIsotherm, FirstPointFromIndexOneAtOrBelowTheIsotherm)
{
    EXPECT_DOUBLE_EQ(Profile({300, 1500, 1200, 900, 600}).cool(900), 0.75);   // at the isotherm
    EXPECT_DOUBLE_EQ(Profile({300, 1500, 1200, 900, 600}).cool(1300), 0.5);
    EXPECT_DOUBLE_EQ(Profile({300, 1500, 1200, 1100, 1000}).cool(900), 1.0); // none: the last point
    EXPECT_DOUBLE_EQ(Profile({300, 200, 1200}).cool(250), 0.25);             // index 0 is skipped
    EXPECT_DOUBLE_EQ(Profile({300}).cool(250), 0.0);
    EXPECT_EQ(coolIsothermPosition(nullptr, 250, 1, 3, nullptr, 0), 0.0);
}

// Two points of two species (bath gas second) and the offsets of the record.
class Tolerances : public testing::Test {
protected:
    void SetUp() override
    {
        d.nsp = 2;
        d.kR = 0, d.kT = 1, d.kY = 2, d.kP = 4, d.kMdot = 5, d.nvar = 6;
        d.npts = 2;
        d.kBath = 2;
        d.initialTemperature = 1000.0;
        d.relativeTolerance = 1e-6;
        y = N_VNew_Serial(12, sunContext());
        atol = N_VNew_Serial(12, sunContext());
        N_VConst(0.0, y);
        N_VConst(7.0, atol);
    }
    void TearDown() override
    {
        N_VDestroy(y);
        N_VDestroy(atol);
    }
    void peak(double T) { N_VGetArrayPointer(y)[d.nvar + d.kT] = T; }
    double atolAt(size_t i) const { return N_VGetArrayPointer(atol)[i]; }

    UserDataTag d{};
    N_Vector y, atol;
};

TEST_F(Tolerances, SolverARelaxesFromTheFixedRiseWithItsValues)
{
    peak(1399.9);
    EXPECT_EQ(resetTolerance(&d, &y, &atol, solverA.relaxation), 0);
    EXPECT_EQ(d.relativeTolerance, 1e-6);
    EXPECT_EQ(atolAt(0), 7.0);
    peak(1400.0);
    EXPECT_EQ(resetTolerance(&d, &y, &atol, solverA.relaxation), 1);
    EXPECT_EQ(d.relativeTolerance, 1e-3);
    const double block[] = {1e-5, 1e-3, 1e-6, 1e-5, 1e-3, 1e-10}; // R, T, Y, bath, P, Mdot
    for (size_t i = 0; i < 12; i++) EXPECT_EQ(atolAt(i), block[i % 6]) << i;
}

TEST_F(Tolerances, SolversBToERelaxAt1800KWhateverTheStart)
{
    for (const variantTag* v : {&solverB, &solverC, &solverD, &solverE}) {
        d.initialTemperature = 300.0;
        peak(1799.0);
        EXPECT_EQ(resetTolerance(&d, &y, &atol, v->relaxation), 0);
        peak(1800.0);
        EXPECT_EQ(resetTolerance(&d, &y, &atol, v->relaxation), 1);
        const double block[] = {1e-5, 0.1, 1e-8, 1e-4, 1.0, 1e-9};
        for (size_t i = 0; i < 12; i++) EXPECT_EQ(atolAt(i), block[i % 6]) << i;
    }
    EXPECT_EQ(solverF.relaxation, nullptr);
}

TEST(DropletLaws, ValuesAtReferenceTemperatures)
{
    EXPECT_EQ(heptaneLikeLiquid.density, 684.0);
    EXPECT_EQ(waterLikeLiquid.density, 997.0);
    EXPECT_EQ(heptaneHeatCapacity(350.0), 2242.871642);
    // Normal boiling points of the Antoine laws: about one atmosphere.
    EXPECT_NEAR(heptaneVapourPressure(371.6), 101325.0, 1500.0);
    EXPECT_NEAR(waterVapourPressure(373.15), 101325.0, 2000.0);
    // Heats of vaporisation near the boiling points, and none beyond the critical point.
    EXPECT_NEAR(heptaneHeatOfVaporisation(371.6), 3.2e5, 0.2e5);
    EXPECT_NEAR(waterHeatOfVaporisation(373.15), 2.26e6, 0.05e6);
    EXPECT_TRUE(std::isnan(heptaneHeatOfVaporisation(541.0)));
    EXPECT_TRUE(std::isnan(waterHeatOfVaporisation(650.0)));
    EXPECT_NEAR(waterHeatCapacity(300.0), 4180.0, 30.0);
}

} // namespace
