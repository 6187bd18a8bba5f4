#include <vector>

#include <gtest/gtest.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>

#include "run/hygiene.h"

namespace {

const double tol = 1e-9;

// A bare record of npts points with nsp species; floorSmallValue needs no gas object. Every
// entry that is not a mass fraction holds a marker that must survive.
class FloorTest : public ::testing::Test {
protected:
    void build(size_t nsp, size_t kBath, const std::vector<std::vector<double>>& points)
    {
        data.nsp = nsp;
        data.nvar = nsp + 4;
        data.kT = 0;
        data.kR = 1;
        data.kY = 2;
        data.kP = nsp + 2;
        data.kMdot = nsp + 3;
        data.kBath = kBath;
        data.npts = points.size();
        data.massFractionTolerance = tol;
        SUNContext_Create(nullptr, &context);
        y = N_VNew_Serial(data.nvar * data.npts, context);
        N_VConst(-7.0, y);
        for (size_t p = 0; p < points.size(); p++)
            for (size_t j = 0; j < nsp; j++) Y(p, j) = points[p][j];
    }
    void TearDown() override
    {
        if (y) N_VDestroy(y);
        if (context) SUNContext_Free(&context);
    }
    double& Y(size_t p, size_t j) { return N_VGetArrayPointer(y)[p * data.nvar + data.kY + j]; }
    void expectOthersUntouched()
    {
        const double* v = N_VGetArrayPointer(y);
        for (size_t p = 0; p < data.npts; p++)
            for (size_t k : {data.kT, data.kR, data.kP, data.kMdot}) EXPECT_EQ(v[p * data.nvar + k], -7.0);
    }

    UserDataTag data{};
    SUNContext context = nullptr;
    N_Vector y = nullptr;
};

TEST_F(FloorTest, FloorsUpToTheToleranceInclusiveThenClosesOnTheBathGas)
{
    // One point per case; the bath gas is species 3.
    const std::vector<std::vector<double>> before = {
        {tol, -tol, 0.5},          // both bounds floor to zero
        {-2 * tol, 0.3, 0.1},      // a larger negative value stays
        {0.7, 0.6, 0.1},           // others above one: the bath gas goes negative, unclipped
        {0.2, 0.3, 0.5 * tol},     // a tiny bath gas is floored, then closed
    };
    const std::vector<std::vector<double>> after = {
        {0.0, 0.0, 1.0},
        {-2 * tol, 0.3, 1.0 - (-2 * tol + 0.3)},
        {0.7, 0.6, 1.0 - (0.7 + 0.6)},
        {0.2, 0.3, 1.0 - (0.2 + 0.3)},
    };
    build(3, 3, before);
    N_Vector handle = y;
    floorSmallValue(&data, &handle);
    for (size_t p = 0; p < before.size(); p++)
        for (size_t j = 0; j < 3; j++) EXPECT_DOUBLE_EQ(Y(p, j), after[p][j]) << "point " << p << " species " << j + 1;
    expectOthersUntouched();
}

TEST_F(FloorTest, SingleSpeciesBecomesOneEverywhere)
{
    build(1, 1, {{0.3}, {-0.2}, {tol}});
    N_Vector handle = y;
    floorSmallValue(&data, &handle);
    for (size_t p = 0; p < 3; p++) EXPECT_EQ(Y(p, 0), 1.0);
    expectOthersUntouched();
}

} // namespace
