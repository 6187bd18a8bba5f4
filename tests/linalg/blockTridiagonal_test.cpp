#include <cfloat>
#include <cmath>
#include <tuple>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <nvector/nvector_serial.h>

#include "linalg/blockPartition.h"
#include "linalg/blockTridiagonal.h"
#include "linalg/refinedBlockSolver.h"

namespace {

// Dense Gaussian elimination with partial pivoting, the reference.
std::vector<double> denseSolve(std::vector<double> A, std::vector<double> b, size_t n)
{
    for (size_t c = 0; c < n; c++) {
        size_t p = c;
        for (size_t r = c + 1; r < n; r++)
            if (std::fabs(A[r * n + c]) > std::fabs(A[p * n + c])) p = r;
        for (size_t k = 0; k < n; k++) std::swap(A[c * n + k], A[p * n + k]);
        std::swap(b[c], b[p]);
        for (size_t r = c + 1; r < n; r++) {
            double f = A[r * n + c] / A[c * n + c];
            for (size_t k = c; k < n; k++) A[r * n + k] -= f * A[c * n + k];
            b[r] -= f * b[c];
        }
    }
    for (size_t c = n; c-- > 0;) {
        for (size_t k = c + 1; k < n; k++) b[c] -= A[c * n + k] * b[k];
        b[c] /= A[c * n + c];
    }
    return b;
}

struct SolveCase {
    int blocks, n;
    double rowSpread;     // rows scaled by up to 10^rowSpread, as algebraic rows beside 1/h rows
    int threads;
    double couplingShare; // of the off-diagonal entries that are non-zero, at random places
};

// As in the solver program, the linear algebra runs on the calling thread: a threaded BLAS
// under the solver's own threads would only compete with them.
struct contextTag {
    SUNContext ctx = nullptr;
    contextTag()
    {
        useSerialBlas();
        SUNContext_Create(nullptr, &ctx);
    }
    ~contextTag() { SUNContext_Free(&ctx); }
};

// Fills A with random blocks whose diagonal blocks need row exchanges (small diagonal entries),
// rows of very different magnitude and couplings of the given share of non-zeros; returns the
// same matrix dense, row-major.
std::vector<double> fillRandom(SUNMatrix A, const SolveCase& c, unsigned seed)
{
    const size_t N = static_cast<size_t>(c.blocks) * c.n;
    std::vector<double> dense(N * N, 0.0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> entry(-1.0, 1.0), chance(0.0, 1.0);
    std::vector<double> rowScale(N);
    for (double& s : rowScale) s = std::pow(10.0, c.rowSpread * (entry(rng) + 1.0) / 2.0);
    SUNMatZero(A);
    for (int i = 0; i < c.blocks; i++)
        for (int offset = -1; offset <= 1; offset++) {
            if (i + offset < 0 || i + offset >= c.blocks) continue;
            double* b = SUNBlockTridiagonalMatrix_Block(A, i, offset);
            for (int col = 0; col < c.n; col++)
                for (int row = 0; row < c.n; row++) {
                    double v = entry(rng);
                    if (offset != 0 && chance(rng) >= c.couplingShare) continue;
                    if (offset == 0 && row == col) v *= 1e-3; // forces pivoting
                    const size_t R = static_cast<size_t>(i) * c.n + row, C = static_cast<size_t>(i + offset) * c.n + col;
                    v *= rowScale[R];
                    b[col * c.n + row] = v;
                    dense[R * N + C] = v;
                }
        }
    return dense;
}

// Factors A (filled as dense) and checks the solve of dense x = rhs against the dense solve: to
// 1e-9 in double precision; in single precision to the float roundoff amplified by the
// condition of these matrices (their small diagonal entries make it up to about 1e5: 7.8e4 in
// the 1-norm for the 6 blocks of 41 with dense couplings).
void expectDenseSolution(SUNLinearSolver S, SUNMatrix A, const std::vector<double>& dense, SUNContext ctx,
                         bool single = false)
{
    const size_t N = static_cast<size_t>(SUNBlockTridiagonalMatrix_Blocks(A) * SUNBlockTridiagonalMatrix_BlockSize(A));
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    std::vector<double> x(N), rhs(N, 0.0);
    for (double& v : x) v = entry(rng);
    for (size_t r = 0; r < N; r++)
        for (size_t k = 0; k < N; k++) rhs[r] += dense[r * N + k] * x[k];
    N_Vector b = N_VNew_Serial(static_cast<sunindextype>(N), ctx), solution = N_VClone(b);
    std::copy(rhs.begin(), rhs.end(), N_VGetArrayPointer(b));
    ASSERT_EQ(SUNLinSolSetup(S, A), SUNLS_SUCCESS);
    ASSERT_EQ(SUNLinSolSolve(S, A, solution, b, 0.0), SUNLS_SUCCESS);
    const std::vector<double> reference = denseSolve(dense, rhs, N);
    const double tolerance = single ? 1e5 * FLT_EPSILON : 1e-9;
    for (size_t k = 0; k < N; k++) EXPECT_NEAR(N_VGetArrayPointer(solution)[k], reference[k], tolerance) << k;
    N_VDestroy(b);
    N_VDestroy(solution);
}

class BlockSolverTest : public ::testing::TestWithParam<std::tuple<SolveCase, bool>> {};

// The solution must match the dense solve of the same matrix, whichever way the blocks are
// treated: dense or sparse couplings, library calls or plain loops on small blocks, in double
// precision or single.
TEST_P(BlockSolverTest, MatchesTheDenseSolve)
{
    const auto [c, single] = GetParam();
    contextTag context;
    SUNMatrix A = SUNBlockTridiagonalMatrix(c.blocks, c.n, context.ctx);
    ASSERT_NE(A, nullptr);
    const std::vector<double> dense = fillRandom(A, c, 5);
    N_Vector y = N_VNew_Serial(static_cast<sunindextype>(c.blocks) * c.n, context.ctx);
    SUNLinearSolver S = SUNLinSol_BlockTridiagonal(y, A, context.ctx);
    ASSERT_NE(S, nullptr);
    SUNLinSol_BlockTridiagonalSetThreads(S, c.threads);
    SUNLinSol_BlockTridiagonalSetSinglePrecision(S, single);
    ASSERT_EQ(SUNLinSolInitialize(S), SUNLS_SUCCESS);
    expectDenseSolution(S, A, dense, context.ctx, single);
    SUNLinSolFree(S);
    N_VDestroy(y);
    SUNMatDestroy(A);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BlockSolverTest,
                         ::testing::Combine(::testing::Values(SolveCase{1, 4, 0.0, 1, 1.0}, SolveCase{2, 3, 0.0, 1, 1.0},
                                           SolveCase{3, 3, 0.0, 2, 1.0}, SolveCase{7, 5, 0.0, 1, 1.0},
                                           SolveCase{8, 5, 0.0, 2, 1.0}, SolveCase{6, 9, 12.0, 2, 1.0},
                                           SolveCase{5, 40, 6.0, 2, 1.0},
                                           // sparse couplings on small blocks, and none at all
                                           SolveCase{7, 10, 6.0, 1, 0.25}, SolveCase{6, 8, 0.0, 1, 0.0},
                                           // library calls: sparse, just too dense, none, two threads
                                           SolveCase{6, 24, 6.0, 1, 0.05}, SolveCase{4, 21, 0.0, 1, 0.5},
                                           SolveCase{4, 24, 0.0, 1, 0.0}, SolveCase{6, 40, 12.0, 2, 0.04},
                                           // more threads: as many parts as the rows allow (three
                                           // from 5 rows, four from 7), interior parts of one row and
                                           // of several, odd block counts, fewer rows than threads,
                                           // dense, sparse and mixed couplings, blocks of one entry,
                                           // of plain loops and of library calls; blocks between
                                           // them fall back to one thread
                                           SolveCase{7, 40, 12.0, 4, 0.04}, SolveCase{6, 41, 6.0, 4, 1.0},
                                           SolveCase{2, 32, 0.0, 4, 1.0}, SolveCase{3, 64, 6.0, 4, 0.3},
                                           SolveCase{4, 40, 12.0, 4, 1.0}, SolveCase{5, 45, 6.0, 4, 0.05},
                                           SolveCase{8, 48, 6.0, 4, 0.15}, SolveCase{6, 10, 6.0, 4, 0.25},
                                           SolveCase{3, 101, 6.0, 4, 1.0}, SolveCase{4, 100, 12.0, 4, 0.05},
                                           SolveCase{5, 6, 6.0, 3, 1.0}, SolveCase{23, 12, 6.0, 3, 0.3},
                                           SolveCase{40, 1, 6.0, 8, 1.0}, SolveCase{9, 2, 0.0, 4, 1.0},
                                           SolveCase{31, 9, 6.0, 8, 0.25}, SolveCase{17, 40, 6.0, 5, 0.05},
                                           SolveCase{26, 36, 6.0, 8, 1.0}, SolveCase{15, 24, 6.0, 8, 0.1},
                                           SolveCase{6, 33, 6.0, 16, 0.3}),
                                            ::testing::Bool()));

// The solution of one matrix and right-hand side with the given threads and precision.
std::vector<double> solveWithThreads(const SolveCase& c, int threads, bool single)
{
    contextTag context;
    SUNMatrix A = SUNBlockTridiagonalMatrix(c.blocks, c.n, context.ctx);
    fillRandom(A, c, 3);
    const sunindextype N = static_cast<sunindextype>(c.blocks) * c.n;
    N_Vector b = N_VNew_Serial(N, context.ctx), x = N_VClone(b);
    for (sunindextype k = 0; k < N; k++) N_VGetArrayPointer(b)[k] = std::sin(1.0 + k);
    SUNLinearSolver S = SUNLinSol_BlockTridiagonal(b, A, context.ctx);
    SUNLinSol_BlockTridiagonalSetThreads(S, threads);
    SUNLinSol_BlockTridiagonalSetSinglePrecision(S, single);
    SUNLinSolInitialize(S);
    std::vector<double> solution;
    if (SUNLinSolSetup(S, A) == SUNLS_SUCCESS && SUNLinSolSolve(S, A, x, b, 0.0) == SUNLS_SUCCESS)
        solution.assign(N_VGetArrayPointer(x), N_VGetArrayPointer(x) + N);
    SUNLinSolFree(S);
    N_VDestroy(b);
    N_VDestroy(x);
    SUNMatDestroy(A);
    return solution;
}

// The two halves of the elimination call LAPACK and BLAS at the same time: a library that is
// not safe for that (as a serial OpenBLAS built without locking) gives results that change from
// run to run. The threaded solve must equal the serial one bit for bit, every time.
TEST(BlockSolver, TwoThreadsGiveTheSerialResultExactly)
{
    // blocks of library calls, and of plain loops
    for (const SolveCase& c : {SolveCase{12, 48, 6.0, 2, 1.0}, SolveCase{12, 10, 6.0, 2, 0.3}})
        for (bool single : {false, true}) {
            const std::vector<double> serial = solveWithThreads(c, 1, single);
            ASSERT_FALSE(serial.empty());
            for (int repeat = 0; repeat < 50; repeat++)
                ASSERT_EQ(solveWithThreads(c, 2, single), serial)
                    << "n " << c.n << ", single " << single << ", repeat " << repeat;
        }
}

// More threads split the rows into fixed parts, each eliminated by one thread: the same matrix
// gives the same solution bit for bit every time, with dense couplings and with sparse.
TEST(BlockSolver, MoreThreadsGiveTheSameResultEveryTime)
{
    for (int threads : {3, 4, 8})
        for (bool single : {false, true})
            for (double couplingShare : {1.0, 0.05}) {
                const SolveCase c{19, 64, 6.0, threads, couplingShare};
                const std::vector<double> first = solveWithThreads(c, threads, single);
                ASSERT_FALSE(first.empty());
                for (int repeat = 0; repeat < 8; repeat++)
                    ASSERT_EQ(solveWithThreads(c, threads, single), first) << "threads " << threads << ", single "
                                                                           << single << ", share " << couplingShare
                                                                           << ", repeat " << repeat;
            }
}

// The parts of an elimination cover every row but the separators once, each at least one row,
// the interior ones shorter than the outer ones by their cost.
TEST(BlockPartition, LeavesEveryPartRows)
{
    struct partitionCase {
        int blocks, threads, parts;
    };
    for (const partitionCase& c : {partitionCase{1, 4, 2}, partitionCase{2, 4, 2}, partitionCase{4, 4, 2},
                                   partitionCase{5, 4, 3}, partitionCase{7, 8, 4}, partitionCase{8, 8, 4},
                                   partitionCase{15, 8, 8}, partitionCase{250, 8, 8}, partitionCase{413, 16, 16},
                                   partitionCase{100, 3, 3}}) {
        const int parts = partsFor(c.blocks, c.threads);
        ASSERT_EQ(parts, c.parts) << c.blocks << " blocks";
        std::vector<int> separators(parts + 1);
        partitionRows(c.blocks, parts, 2.5, separators.data());
        EXPECT_EQ(separators[0], -1);
        EXPECT_EQ(separators[parts], c.blocks);
        for (int p = 0; p < parts; p++) {
            const int rows = separators[p + 1] - separators[p] - 1;
            EXPECT_GE(rows, parts == 2 ? 0 : 1) << c.blocks << " blocks, part " << p;
            if (parts > 2 && p > 0 && p < parts - 1 && c.blocks >= 100) {
                EXPECT_LT(rows, separators[1]) << c.blocks << " blocks, part " << p;
            }
        }
    }
}

// The lists of non-zeros kept from one setup grow when the next Jacobian has more.
TEST(BlockSolver, RefactorsWithMoreNonZeros)
{
    contextTag context;
    SUNMatrix A = SUNBlockTridiagonalMatrix(5, 24, context.ctx);
    N_Vector y = N_VNew_Serial(5 * 24, context.ctx);
    SUNLinearSolver S = SUNLinSol_BlockTridiagonal(y, A, context.ctx);
    SUNLinSolInitialize(S);
    for (double share : {0.01, 0.12, 0.03}) {
        const std::vector<double> dense = fillRandom(A, SolveCase{5, 24, 3.0, 1, share}, 7);
        expectDenseSolution(S, A, dense, context.ctx);
    }
    SUNLinSolFree(S);
    N_VDestroy(y);
    SUNMatDestroy(A);
}

// SUNMatZero only marks the blocks: a block is zeroed when first asked for (and left as it is
// when asked for to be filled whole), and every operation reading the matrix sees the blocks
// never asked for as zero, not as what they held before.
TEST(BlockMatrix, ZeroIsSeenByEveryOperation)
{
    contextTag context;
    const int blocks = 4, n = 3;
    SUNMatrix A = SUNBlockTridiagonalMatrix(blocks, n, context.ctx), B = SUNMatClone(A);
    for (SUNMatrix M : {A, B})
        for (int i = 0; i < blocks; i++)
            for (int offset = -1; offset <= 1; offset++) std::fill_n(SUNBlockTridiagonalMatrix_Block(M, i, offset), n * n, 7.0);
    SUNMatZero(A);
    for (int i = 0; i < blocks; i++)
        for (int k = 0; k < n; k++) SUNBlockTridiagonalMatrix_Block(A, i, 0)[k * n + k] = 1.0; // A = I
    N_Vector x = N_VNew_Serial(blocks * n, context.ctx), y = N_VClone(x);
    for (int k = 0; k < blocks * n; k++) N_VGetArrayPointer(x)[k] = 1.0 + k;
    auto expectMultipleOfX = [&](double factor, const char* after) {
        for (int k = 0; k < blocks * n; k++)
            EXPECT_EQ(N_VGetArrayPointer(y)[k], factor * (1.0 + k)) << after << ", entry " << k;
    };
    SUNMatMatvec(A, x, y);
    expectMultipleOfX(1.0, "zero");
    SUNMatZero(B);
    ASSERT_EQ(SUNMatCopy(A, B), SUNMAT_SUCCESS);
    EXPECT_EQ(SUNBlockTridiagonalMatrix_Block(B, 1, 1)[0], 0.0);
    SUNMatMatvec(B, x, y);
    expectMultipleOfX(1.0, "copy");
    SUNMatZero(A);
    for (int i = 0; i < blocks; i++) SUNBlockTridiagonalMatrix_Block(A, i, 0)[0] = 5.0;
    ASSERT_EQ(SUNMatScaleAddI(2.0, A), SUNMAT_SUCCESS);
    EXPECT_EQ(SUNBlockTridiagonalMatrix_Block(A, 2, 0)[0], 11.0);
    EXPECT_EQ(SUNBlockTridiagonalMatrix_Block(A, 2, 0)[n + 1], 1.0);
    EXPECT_EQ(SUNBlockTridiagonalMatrix_Block(A, 2, -1)[0], 0.0);
    SUNMatZero(B);
    for (int i = 0; i < blocks; i++) {
        double* D = SUNBlockTridiagonalMatrix_BlockToFill(B, i, 0);
        EXPECT_EQ(D[0], 1.0) << "a block to fill keeps what it held (the copy of I)";
        std::fill_n(D, n * n, 0.0);
        for (int k = 0; k < n; k++) D[k * n + k] = 2.0;
    }
    SUNLinearSolver S = SUNLinSol_BlockTridiagonal(x, B, context.ctx);
    SUNLinSolInitialize(S);
    ASSERT_EQ(SUNLinSolSetup(S, B), SUNLS_SUCCESS);
    ASSERT_EQ(SUNLinSolSolve(S, B, y, x, 0.0), SUNLS_SUCCESS);
    expectMultipleOfX(0.5, "solve");
    SUNLinSolFree(S);
    N_VDestroy(x);
    N_VDestroy(y);
    SUNMatDestroy(A);
    SUNMatDestroy(B);
}

struct SingularCase {
    int n, row, zeroColumn, threads;
};

class SingularBlockTest : public ::testing::TestWithParam<std::tuple<SingularCase, bool>> {};

// A diagonal block with a zero column is a recoverable failure that names the column, in the
// top and bottom sweeps and the middle row, in interior parts and their separators (9 rows on 8
// threads: five parts of a row each, rows 1, 3, 5 and 7 between them), on small blocks and large.
TEST_P(SingularBlockTest, IsARecoverableFailureNamingItsColumn)
{
    const auto [c, single] = GetParam();
    const int blocks = c.threads > 4 ? 9 : 5;
    contextTag context;
    SUNMatrix A = SUNBlockTridiagonalMatrix(blocks, c.n, context.ctx);
    SUNMatZero(A);
    for (int i = 0; i < blocks; i++)
        for (int k = 0; k < c.n; k++)
            SUNBlockTridiagonalMatrix_Block(A, i, 0)[k * c.n + k] = i == c.row && k == c.zeroColumn ? 0.0 : 1.0;
    N_Vector y = N_VNew_Serial(blocks * c.n, context.ctx);
    SUNLinearSolver S = SUNLinSol_BlockTridiagonal(y, A, context.ctx);
    SUNLinSol_BlockTridiagonalSetThreads(S, c.threads);
    SUNLinSol_BlockTridiagonalSetSinglePrecision(S, single);
    SUNLinSolInitialize(S);
    EXPECT_EQ(SUNLinSolSetup(S, A), SUNLS_LUFACT_FAIL);
    EXPECT_EQ(SUNLinSolLastFlag(S), c.row * c.n + c.zeroColumn + 1);
    SUNLinSolFree(S);
    N_VDestroy(y);
    SUNMatDestroy(A);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SingularBlockTest,
                         ::testing::Combine(::testing::Values(SingularCase{2, 2, 0, 1}, SingularCase{2, 2, 1, 1},
                                           SingularCase{6, 0, 3, 1}, SingularCase{6, 4, 5, 1},
                                           SingularCase{24, 1, 0, 1}, SingularCase{24, 2, 23, 1},
                                           SingularCase{24, 3, 11, 1}, SingularCase{32, 1, 7, 4},
                                           SingularCase{32, 4, 31, 4}, SingularCase{32, 2, 0, 4},
                                           SingularCase{40, 0, 39, 4}, SingularCase{40, 3, 20, 4},
                                           SingularCase{1, 3, 0, 8}, SingularCase{6, 4, 2, 8},
                                           SingularCase{40, 2, 5, 8}, SingularCase{40, 5, 0, 8},
                                           SingularCase{40, 8, 39, 8}, SingularCase{32, 3, 1, 8}),
                                            ::testing::Bool()));

// ----- single-precision factors refined in double -----

// Row 1 of every block row made row 0 plus delta times what it held: near dependence in every
// diagonal block, whose condition then grows as 1/delta.
void makeRowsNearlyDependent(SUNMatrix A, std::vector<double>& dense, const SolveCase& c, double delta)
{
    const size_t N = static_cast<size_t>(c.blocks) * c.n;
    for (int i = 0; i < c.blocks; i++) {
        const size_t R0 = static_cast<size_t>(i) * c.n, R1 = R0 + 1;
        for (int offset = -1; offset <= 1; offset++) {
            if (i + offset < 0 || i + offset >= c.blocks) continue;
            double* b = SUNBlockTridiagonalMatrix_Block(A, i, offset);
            for (int col = 0; col < c.n; col++) {
                const size_t C = static_cast<size_t>(i + offset) * c.n + col;
                dense[R1 * N + C] = dense[R0 * N + C] + delta * dense[R1 * N + C];
                b[col * c.n + 1] = dense[R1 * N + C];
            }
        }
    }
}

struct refinedOutcomeTag {
    std::vector<double> refined, single, doubled; // the solutions of the three solvers
    refinementCountsTag counts;
};

// The 2-norm of x - reference relative to the reference's.
double relativeDistance(const std::vector<double>& x, const std::vector<double>& reference)
{
    double distance = 0.0, norm = 0.0;
    for (size_t k = 0; k < x.size(); k++) {
        distance += (x[k] - reference[k]) * (x[k] - reference[k]);
        norm += reference[k] * reference[k];
    }
    return std::sqrt(distance / norm);
}

// The solution of one right-hand side by S on a fresh copy of A (empty when a call fails).
std::vector<double> solveOnCopy(SUNLinearSolver S, SUNMatrix A, N_Vector b)
{
    SUNMatrix copy = SUNMatClone(A);
    SUNMatCopy(A, copy);
    N_Vector x = N_VClone(b);
    std::vector<double> solution;
    SUNLinSolInitialize(S);
    if (SUNLinSolSetup(S, copy) == SUNLS_SUCCESS && SUNLinSolSolve(S, copy, x, b, 0.0) == SUNLS_SUCCESS)
        solution.assign(N_VGetArrayPointer(x), N_VGetArrayPointer(x) + N_VGetLength(x));
    N_VDestroy(x);
    SUNMatDestroy(copy);
    return solution;
}

// Solves the block matrix of c (rows nearly dependent by delta, unless 0) refined, in plain
// single precision and in double precision.
refinedOutcomeTag solveThreeWays(const SolveCase& c, double delta)
{
    contextTag context;
    const size_t N = static_cast<size_t>(c.blocks) * c.n;
    SUNMatrix A = SUNBlockTridiagonalMatrix(c.blocks, c.n, context.ctx);
    std::vector<double> dense = fillRandom(A, c, 11);
    if (delta > 0.0) makeRowsNearlyDependent(A, dense, c, delta);
    N_Vector b = N_VNew_Serial(static_cast<sunindextype>(N), context.ctx);
    for (size_t k = 0; k < N; k++) N_VGetArrayPointer(b)[k] = std::cos(0.3 * k);
    refinedOutcomeTag outcome{};
    for (int precision = 0; precision < 3; precision++) {
        SUNLinearSolver S = SUNLinSol_BlockTridiagonal(b, A, context.ctx);
        SUNLinSol_BlockTridiagonalSetThreads(S, c.threads);
        SUNLinSol_BlockTridiagonalSetSinglePrecision(S, precision == 1);
        if (precision == 0) S = SUNLinSol_RefinedBlockTridiagonal(S, A, b);
        (precision == 0 ? outcome.refined : precision == 1 ? outcome.single : outcome.doubled) = solveOnCopy(S, A, b);
        if (precision == 0) outcome.counts = SUNLinSol_RefinedBlockTridiagonalCounts(S);
        SUNLinSolFree(S);
    }
    N_VDestroy(b);
    SUNMatDestroy(A);
    return outcome;
}

struct RefinedCase {
    SolveCase shape;
    double delta;            // near dependence of the rows (0: none)
    bool refactoredInDouble; // the matrix ends factored in double precision
};

class RefinedSolverTest : public ::testing::TestWithParam<RefinedCase> {};

// Against the double-precision solve, the refined one meets its accuracy (1e-3 of the solution
// without the integrator's weights) however the single-precision factors fare: where they alone
// are accurate, where they are not (and refinement makes up for them); where they converge too
// slowly, or cannot be made at all (a pivot rounded to zero), the matrix is factored in double
// precision and solved as the double-precision solver does.
TEST_P(RefinedSolverTest, IsAccurateWhateverTheSinglePrecisionFactorsGive)
{
    const RefinedCase c = GetParam();
    const refinedOutcomeTag outcome = solveThreeWays(c.shape, c.delta);
    ASSERT_FALSE(outcome.refined.empty());
    ASSERT_FALSE(outcome.doubled.empty());
    EXPECT_EQ(outcome.counts.solves, 1);
    EXPECT_EQ(outcome.counts.doubleFactorisations > 0, c.refactoredInDouble);
    if (c.refactoredInDouble) {
        EXPECT_EQ(outcome.refined, outcome.doubled);
        return;
    }
    EXPECT_LE(relativeDistance(outcome.refined, outcome.doubled), 1e-3);
    if (c.delta > 0.0) {
        EXPECT_GT(relativeDistance(outcome.single, outcome.doubled), 1e-3) << "single precision alone suffices";
        EXPECT_GT(outcome.counts.substitutions, 3) << "refined beyond the probe";
    }
}

INSTANTIATE_TEST_SUITE_P(Matrices, RefinedSolverTest, testing::Values(
    RefinedCase{SolveCase{6, 40, 12.0, 2, 1.0}, 0.0, false}, RefinedCase{SolveCase{5, 24, 6.0, 1, 0.05}, 0.0, false},
    RefinedCase{SolveCase{4, 101, 6.0, 4, 1.0}, 0.0, false}, RefinedCase{SolveCase{8, 10, 6.0, 1, 0.3}, 1e-2, false},
    RefinedCase{SolveCase{6, 40, 0.0, 2, 1.0}, 1e-3, false}, RefinedCase{SolveCase{6, 40, 6.0, 2, 1.0}, 3e-3, true},
    RefinedCase{SolveCase{30, 24, 6.0, 1, 1.0}, 1e-6, true},
    RefinedCase{SolveCase{5, 6, 0.0, 1, 1.0}, 1e-10, true}, RefinedCase{SolveCase{5, 24, 0.0, 1, 1.0}, 1e-10, true}));

// A matrix factored in double precision leaves the next setup to single-precision factors again,
// in their own storage allocated anew.
TEST(RefinedSolver, ReturnsToSinglePrecisionAtTheNextSetup)
{
    contextTag context;
    const SolveCase c{5, 24, 0.0, 1, 1.0};
    SUNMatrix A = SUNBlockTridiagonalMatrix(c.blocks, c.n, context.ctx);
    N_Vector b = N_VNew_Serial(c.blocks * c.n, context.ctx);
    N_VConst(1.0, b);
    SUNLinearSolver S = SUNLinSol_RefinedBlockTridiagonal(SUNLinSol_BlockTridiagonal(b, A, context.ctx), A, b);
    SUNLinearSolver reference = SUNLinSol_BlockTridiagonal(b, A, context.ctx);
    for (double delta : {1e-10, 0.0}) {
        std::vector<double> dense = fillRandom(A, c, 11);
        if (delta > 0.0) makeRowsNearlyDependent(A, dense, c, delta);
        const std::vector<double> expected = solveOnCopy(reference, A, b), refined = solveOnCopy(S, A, b);
        ASSERT_FALSE(refined.empty());
        EXPECT_LE(relativeDistance(refined, expected), 1e-3) << "delta " << delta;
    }
    EXPECT_EQ(SUNLinSol_RefinedBlockTridiagonalCounts(S).doubleFactorisations, 1);
    SUNLinSolFree(S);
    SUNLinSolFree(reference);
    N_VDestroy(b);
    SUNMatDestroy(A);
}

} // namespace
