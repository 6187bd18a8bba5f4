// The LAPACK band solver against a dense reference, on singular matrices, and inside IDA.
#include "linalg/bandLinearSolver.h"

#include <cmath>
#include <random>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>
#include <ida/ida.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_band.h>
#include <sunmatrix/sunmatrix_band.h>
#include <sunmatrix/sunmatrix_dense.h>

namespace {

struct BandShape {
    const char* name;
    // The stored upper bandwidth is mu + ml + extraStorage; mu + ml is what row interchanges can
    // fill.
    sunindextype n, mu, ml, extraStorage;
    bool zeroDiagonal;  // forces row interchanges in every column
};

// Gives each test a context of its own; whatever a test creates in it has to be freed before
// TearDown.
class LapackBand : public ::testing::Test {
protected:
    SUNContext ctx = nullptr;
    void SetUp() override { ASSERT_EQ(SUNContext_Create(nullptr, &ctx), 0); }
    void TearDown() override { SUNContext_Free(&ctx); }
};

// Random entries across the whole band; the diagonal either dominates its row or is zero.
SUNMatrix randomBand(const BandShape& s, SUNContext ctx, unsigned seed)
{
    // Any extraStorage makes the columns longer than the factorization needs. For
    // storageBeyondFillIn that is 3 + 3 + 4 = 10 instead of 6, so a solver that assumed mu + ml
    // would address the wrong entries.
    SUNMatrix A = SUNBandMatrixStorage(s.n, s.mu, s.ml, s.mu + s.ml + s.extraStorage, ctx);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    for (sunindextype i = 0; i < s.n; ++i) {
        double rowSum = 0.0;
        // The limits clip the band to the matrix, which also covers bandWiderThanMatrix, where mu
        // and ml exceed the order.
        for (sunindextype j = std::max<sunindextype>(0, i - s.ml); j <= std::min(s.n - 1, i + s.mu); ++j) {
            if (i == j) continue;
            SM_ELEMENT_B(A, i, j) = entry(rng);
            rowSum += std::fabs(SM_ELEMENT_B(A, i, j));
        }
        // Exceeding the sum of the other magnitudes in the row by 1 makes the matrix strictly
        // diagonally dominant and so regular.
        SM_ELEMENT_B(A, i, i) = s.zeroDiagonal ? 0.0 : rowSum + 1.0;
    }
    return A;
}

// Entries outside the band stay zero. The copy has to be taken before the setup, which may replace
// the entries of A with its factors.
Eigen::MatrixXd denseCopy(SUNMatrix A)
{
    const sunindextype n = SM_COLUMNS_B(A), mu = SM_UBAND_B(A), ml = SM_LBAND_B(A);
    Eigen::MatrixXd D = Eigen::MatrixXd::Zero(n, n);
    for (sunindextype j = 0; j < n; ++j)
        for (sunindextype i = std::max<sunindextype>(0, j - mu); i <= std::min(n - 1, j + ml); ++i)
            D(i, j) = SM_ELEMENT_B(A, i, j);
    return D;
}

const BandShape kShapes[] = {
    {"equalHalfBandwidths", 40, 4, 4, 0, false},
    {"widerUpperBand", 40, 6, 2, 0, false},
    {"widerLowerBand", 40, 1, 5, 0, false},
    {"storageBeyondFillIn", 30, 3, 3, 4, false},
    {"bandWiderThanMatrix", 5, 6, 6, 0, false},
    {"singleEquation", 1, 0, 0, 0, false},
    {"blockTridiagonalLayout", 80, 20, 20, 0, false},
    {"pivotingEqualBands", 40, 3, 3, 0, true},
    {"pivotingUnequalBands", 41, 2, 4, 0, true},
};

TEST_F(LapackBand, SolvesLikeDenseLu)
{
    for (const BandShape& s : kShapes) {
        SCOPED_TRACE(s.name);
        SUNMatrix A = randomBand(s, ctx, 7);
        const Eigen::MatrixXd D = denseCopy(A);
        N_Vector x = N_VNew_Serial(s.n, ctx), b = N_VClone(x);
        // Both maps are views of the N_Vector storage, so xv shows the solution as soon as the
        // solve has written it.
        Eigen::Map<Eigen::VectorXd> bv(N_VGetArrayPointer(b), s.n), xv(N_VGetArrayPointer(x), s.n);
        bv = Eigen::VectorXd::LinSpaced(s.n, 1.0, 2.0);
        const Eigen::VectorXd expected = D.partialPivLu().solve(bv);
        // A real copy, unlike bv, so it still holds the original values if the solve were to
        // change b.
        const Eigen::VectorXd rhs = bv;

        SUNLinearSolver S = SUNLinSol_LapackBand(x, A, ctx);
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(SUNLinSolGetType(S), SUNLINEARSOLVER_DIRECT);
        ASSERT_EQ(SUNLinSolInitialize(S), SUNLS_SUCCESS);
        ASSERT_EQ(SUNLinSolSetup(S, A), SUNLS_SUCCESS);
        ASSERT_EQ(SUNLinSolSolve(S, A, x, b, 0.0), SUNLS_SUCCESS);
        EXPECT_EQ(SUNLinSolLastFlag(S), 0);
        // The bound is relative to the size of the solution, so one figure fits all the shapes.
        EXPECT_LE((xv - expected).norm(), 1e-10 * expected.norm());
        EXPECT_EQ(bv, rhs) << "the right-hand side must be left as it was";

        SUNLinSolFree(S);
        N_VDestroy(x);
        N_VDestroy(b);
        SUNMatDestroy(A);
    }
}

// A zero column is met as a zero pivot exactly at that column, a recoverable failure; the
// next setup on a regular matrix succeeds again.
TEST_F(LapackBand, ZeroPivotIsRecoverableAndReportsItsColumn)
{
    const BandShape s{"zeroColumn", 12, 2, 3, 0, false};
    // First, inner and last column, so the failure is met at both ends of the elimination and
    // inside it.
    for (sunindextype zeroColumn : {sunindextype{0}, sunindextype{5}, s.n - 1}) {
        SCOPED_TRACE(zeroColumn);
        SUNMatrix A = randomBand(s, ctx, 3);
        N_Vector x = N_VNew_Serial(s.n, ctx);
        SUNLinearSolver S = SUNLinSol_LapackBand(x, A, ctx);
        ASSERT_NE(S, nullptr);
        // Copied before the column is cleared, to give the same solver a regular matrix
        // afterwards.
        SUNMatrix regular = SUNMatClone(A);
        SUNMatCopy(A, regular);
        // Only rows inside the band are stored: for column 5 these are rows 3 to 8, for column 0
        // rows 0 to 3.
        for (sunindextype i = std::max<sunindextype>(0, zeroColumn - s.mu);
             i <= std::min(s.n - 1, zeroColumn + s.ml); ++i)
            SM_ELEMENT_B(A, i, zeroColumn) = 0.0;

        EXPECT_EQ(SUNLinSolSetup(S, A), SUNLS_LUFACT_FAIL);
        // The sign carries the meaning: IDA treats a positive setup result as recoverable and may
        // retry, and a negative one as fatal.
        EXPECT_GT(SUNLS_LUFACT_FAIL, 0);
        // LAPACK counts columns from 1, so zero column 5 is reported as 6. Elimination in earlier
        // columns only adds multiples of zeros to it, so the pivot is exactly zero.
        EXPECT_EQ(SUNLinSolLastFlag(S), zeroColumn + 1);
        EXPECT_EQ(SUNLinSolSetup(S, regular), SUNLS_SUCCESS);
        EXPECT_EQ(SUNLinSolLastFlag(S), 0);

        SUNLinSolFree(S);
        N_VDestroy(x);
        SUNMatDestroy(A);
        SUNMatDestroy(regular);
    }
}

// Matrices LAPACK cannot factor in place are refused at construction, not corrupted later.
TEST_F(LapackBand, RefusesMatricesWithoutRoomOrOfWrongShape)
{
    N_Vector y = N_VNew_Serial(10, ctx);
    // Each matrix breaks one condition. This one stores 3 superdiagonals where fill-in needs 2 + 2
    // = 4; the next has the room but order 9 against a vector of 10; the last has the right order
    // but is not banded.
    SUNMatrix noFillRoom = SUNBandMatrixStorage(10, 2, 2, 3, ctx);
    SUNMatrix wrongOrder = SUNBandMatrixStorage(9, 2, 2, 4, ctx);
    SUNMatrix dense = SUNDenseMatrix(10, 10, ctx);
    for (SUNMatrix A : {noFillRoom, wrongOrder, dense}) {
        EXPECT_EQ(SUNLinSol_LapackBand(y, A, ctx), nullptr);
        SUNMatDestroy(A);
    }
    N_VDestroy(y);
}

// Heat conduction on [0, 1] with algebraic boundary rows, u(x, 0) = sin(pi x). The grid
// function keeps its shape and decays with the discrete eigenvalue, so the answer is exact.
struct HeatProblem {
    // Here n counts the boundary points too, so h must be 1 / (n - 1).
    sunindextype n;
    double h;
};

int heatResidual(realtype, N_Vector u, N_Vector up, N_Vector r, void* data)
{
    const auto* p = static_cast<HeatProblem*>(data);
    const double *uu = N_VGetArrayPointer(u), *du = N_VGetArrayPointer(up);
    double* rr = N_VGetArrayPointer(r);
    // The boundary rows hold no time derivative, which makes them algebraic equations that pin u
    // to zero.
    rr[0] = uu[0];
    rr[p->n - 1] = uu[p->n - 1];
    // Interior points only, so the neighbours i - 1 and i + 1 stay inside the arrays.
    for (sunindextype i = 1; i < p->n - 1; ++i)
        rr[i] = du[i] - (uu[i - 1] - 2.0 * uu[i] + uu[i + 1]) / (p->h * p->h);
    return 0;
}

using SolverFactory = SUNLinearSolver (*)(N_Vector, SUNMatrix, SUNContext);

std::vector<double> integrateHeat(SolverFactory makeSolver, const HeatProblem& p, double tEnd,
                                  double lambda, SUNContext ctx)
{
    N_Vector u = N_VNew_Serial(p.n, ctx), up = N_VClone(u), id = N_VClone(u);
    for (sunindextype i = 0; i < p.n; ++i) {
        const double onBoundary = (i == 0 || i == p.n - 1);
        NV_Ith_S(u, i) = onBoundary ? 0.0 : std::sin(M_PI * i * p.h);
        // The second difference of this sine is exactly -lambda times itself, so u and up satisfy
        // the residual at the start. IDA needs such consistent values, and no correction is
        // requested here.
        NV_Ith_S(up, i) = -lambda * NV_Ith_S(u, i);
        // IDA's convention is 1 for a differential component and 0 for an algebraic one.
        NV_Ith_S(id, i) = 1.0 - onBoundary;
    }
    // The driver's band shape: half-bandwidths wider than the stencil, storage mu + ml.
    const sunindextype mu = 2, ml = 2;
    SUNMatrix A = SUNBandMatrixStorage(p.n, mu, ml, mu + ml, ctx);
    SUNLinearSolver S = makeSolver(u, A, ctx);
    void* ida = IDACreate(ctx);
    // IDA keeps only the pointer to the user data, so this copy has to live until the integration
    // is over. It also supplies the non-const address that a const p cannot.
    HeatProblem data = p;
    EXPECT_EQ(IDAInit(ida, heatResidual, 0.0, u, up), IDA_SUCCESS);
    EXPECT_EQ(IDASetUserData(ida, &data), IDA_SUCCESS);
    EXPECT_EQ(IDASetId(ida, id), IDA_SUCCESS);
    EXPECT_EQ(IDASStolerances(ida, 1e-9, 1e-12), IDA_SUCCESS);
    // No Jacobian function is set, so IDA fills A itself by banded difference quotients.
    EXPECT_EQ(IDASetLinearSolver(ida, S, A), IDA_SUCCESS);
    double t = 0.0;
    EXPECT_EQ(IDASolve(ida, tEnd, &t, u, up, IDA_NORMAL), IDA_SUCCESS);
    // Copied out here because u is destroyed below.
    std::vector<double> result(N_VGetArrayPointer(u), N_VGetArrayPointer(u) + p.n);
    // The integrator goes first, since it refers to the solver and matrix freed after it.
    IDAFree(&ida);
    SUNLinSolFree(S);
    SUNMatDestroy(A);
    N_VDestroy(u);
    N_VDestroy(up);
    N_VDestroy(id);
    return result;
}

TEST_F(LapackBand, IntegratesDaeLikeSundialsBandSolver)
{
    const HeatProblem p{21, 1.0 / 20};
    // The eigenvalue of the difference operator, not of the continuous one: with h = 1/20 it is
    // about 9.849, against pi squared at about 9.870. Using the latter would add a grid error far
    // above the tolerance.
    const double lambda = 4.0 / (p.h * p.h) * std::pow(std::sin(M_PI * p.h / 2), 2);
    const double tEnd = 0.1;
    const std::vector<double> lapack = integrateHeat(SUNLinSol_LapackBand, p, tEnd, lambda, ctx);
    const std::vector<double> sundials = integrateHeat(SUNLinSol_Band, p, tEnd, lambda, ctx);
    for (sunindextype i = 0; i < p.n; ++i) {
        const double exact = std::exp(-lambda * tEnd) * std::sin(M_PI * i * p.h);
        // This bound leaves room for the time integration error. At tEnd the peak has fallen from
        // 1 to about 0.373.
        EXPECT_NEAR(lapack[i], exact, 1e-7) << "point " << i;
        // Tighter than the bound above, because both runs share the integrator and its error and
        // differ only in the linear solver.
        EXPECT_NEAR(lapack[i], sundials[i], 1e-10) << "point " << i;
    }
}

}  // namespace
