// The compiled vector operations against the library's own, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "linalg/serialVectorOps.h"
#include "linalg/solution.h"

namespace {

// One more than 256, so a loop that works in blocks of two, four or eight entries has one left
// over for its tail.
constexpr sunindextype length = 257;

// Three operands and a result, once with the library's operations and once with the compiled
// ones, holding the same values.
struct Twin {
    // Plain handles with no ownership of their own: OpsPair creates and destroys them.
    N_Vector x, y, z, w;
};

// Runs an operation on both twins and compares the bytes. Vectors keep what an operation wrote, so
// successive expectSame calls on one pair build on each other.
struct OpsPair {
    Twin library{}, compiled{};

    OpsPair() {
        // The fixed seed repeats the same operands on every run, so a reported entry can be
        // reproduced.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> value(-3.0, 3.0);
        for (Twin* t : {&library, &compiled}) {
            t->x = N_VNew_Serial(length, sunContext());
            t->y = N_VClone(t->x);
            t->z = N_VClone(t->x);
            t->w = N_VClone(t->x);
        }
        // The clones were made before the switch and carry operation tables of their own, so y, z
        // and w have to be switched one by one as well.
        useCompiledSerialOps(compiled.x);
        for (N_Vector v : {compiled.y, compiled.z, compiled.w}) useCompiledSerialOps(v);
        for (sunindextype i = 0; i < length; ++i) {
            // zeros, signs and exact ±1 so that every branch of every operation is taken
            const double xi = i % 11 == 0 ? 0.0 : (i % 13 == 0 ? 1.0 : value(random));
            // Multiples of 7 are tested before multiples of 17, so entry 119 is 0 and not -2.
            const double yi = i % 7 == 0 ? 0.0 : (i % 17 == 0 ? -2.0 : value(random));
            // Non-negative, so w can act as a weight, with zeros that make it a hard divisor. In x
            // / w, entry 5 gives an infinity, while entry 55 has zero in both operands and gives
            // NaN.
            const double wi = i % 5 == 0 ? 0.0 : std::fabs(value(random));
            for (Twin* t : {&library, &compiled}) {
                NV_Ith_S(t->x, i) = xi;
                NV_Ith_S(t->y, i) = yi;
                NV_Ith_S(t->z, i) = value(random);
                NV_Ith_S(t->w, i) = wi;
            }
        }
    }
    ~OpsPair() {
        for (Twin* t : {&library, &compiled})
            for (N_Vector v : {t->x, t->y, t->z, t->w}) N_VDestroy(v);
    }

    // Runs op on both twins and expects the same bytes in every vector and the same result.
    void expectSame(const char* name, const std::function<double(const Twin&)>& op) {
        const double a = op(library), b = op(compiled);
        // Comparing bytes instead of using == lets a NaN match an identical NaN and tells -0.0
        // from 0.0.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << name << ": " << a << " against " << b;
        // Operands are compared along with the output, so an operation that writes to an input it
        // should only read is caught too.
        const N_Vector Twin::*members[] = {&Twin::x, &Twin::y, &Twin::z, &Twin::w};
        for (auto member : members) {
            const double *l = N_VGetArrayPointer(library.*member),
                         *c = N_VGetArrayPointer(compiled.*member);
            for (sunindextype i = 0; i < length; ++i)
                if (std::memcmp(l + i, c + i, sizeof(double)) != 0) {
                    // Only the first differing entry of a vector is reported; the loop then moves
                    // on to the next vector.
                    ADD_FAILURE() << name << ", entry " << i << ": " << l[i] << " against " << c[i];
                    break;
                }
        }
    }
};

TEST(SerialVectorOps, LinearSumEveryWeightCaseAndAliasing) {
    // One pair serves all the weights. The second and third sums overwrite y and x, and the next
    // weights start from those results.
    OpsPair pair;
    // The library picks a formula by weight. For 0.7 and 0.7 it computes a(x + y), which can round
    // differently from ax + by, so matching bits requires matching the choice of formula as well
    // as the mathematics.
    const double weights[][2] = {{1, 1},   {1, -1},    {-1, 1},  {-1, -1}, {1, 0.3},
                                 {0.3, 1}, {-1, 0.3}, {0.3, -1}, {0.7, 0.7}, {0.7, -0.7},
                                 {0, 0},   {2.5, -0.4}};
    for (const auto& ab : weights) {
        const double a = ab[0], b = ab[1];
        SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
        pair.expectSame("z = ax + by", [&](const Twin& t) {
            N_VLinearSum(a, t.x, b, t.y, t.z);
            return 0.0;
        });
        // Here the output is also an operand. With b equal to 1, as in {0.3, 1}, the library takes
        // its in-place path y += ax; the sum into x below does the same when a is 1.
        pair.expectSame("y = ax + by", [&](const Twin& t) {
            N_VLinearSum(a, t.x, b, t.y, t.y);
            return 0.0;
        });
        pair.expectSame("x = ax + by", [&](const Twin& t) {
            N_VLinearSum(a, t.x, b, t.y, t.x);
            return 0.0;
        });
    }
}

TEST(SerialVectorOps, ElementwiseOperationsAndReductions) {
    OpsPair pair;
    // Entries run in table order on one pair, and order matters. The library's invtest skips zero
    // entries of y, so z keeps the compare result there, and the norms after constrmask use the w
    // written by it. Operations without a result return 0.0 through the comma operator.
    const std::pair<const char*, std::function<double(const Twin&)>> ops[] = {
        {"const", [](const Twin& t) { return N_VConst(0.25, t.z), 0.0; }},
        {"prod", [](const Twin& t) { return N_VProd(t.x, t.y, t.z), 0.0; }},
        {"div", [](const Twin& t) { return N_VDiv(t.x, t.w, t.z), 0.0; }},
        {"scale", [](const Twin& t) { return N_VScale(-1.0, t.x, t.z), 0.0; }},
        {"scale in place", [](const Twin& t) { return N_VScale(0.3, t.z, t.z), 0.0; }},
        {"abs", [](const Twin& t) { return N_VAbs(t.y, t.z), 0.0; }},
        {"inv", [](const Twin& t) { return N_VInv(t.w, t.z), 0.0; }},
        {"addconst", [](const Twin& t) { return N_VAddConst(t.x, -0.5, t.z), 0.0; }},
        {"compare", [](const Twin& t) { return N_VCompare(1.0, t.x, t.z), 0.0; }},
        {"invtest", [](const Twin& t) { return double(N_VInvTest(t.y, t.z)); }},
        {"constrmask", [](const Twin& t) {
             // constraints of every strength from the first operand's pattern
             for (sunindextype i = 0; i < length; ++i) NV_Ith_S(t.w, i) = double(i % 5) - 2.0;
             // The pattern runs from -2 to 2, where 2 demands a strict sign and 1 admits zero.
             // Entry 0 has y = 0 under -2 and violates it; entry 28 has y = 0 under 1 and passes.
             return double(N_VConstrMask(t.w, t.y, t.z));
         }},
        {"minquotient", [](const Twin& t) { return N_VMinQuotient(t.x, t.y); }},
        {"dotprod", [](const Twin& t) { return N_VDotProd(t.x, t.y); }},
        {"maxnorm", [](const Twin& t) { return N_VMaxNorm(t.y); }},
        {"wrmsnorm", [](const Twin& t) { return N_VWrmsNorm(t.x, t.w); }},
        {"wrmsnormmask", [](const Twin& t) { return N_VWrmsNormMask(t.x, t.w, t.y); }},
        {"min", [](const Twin& t) { return N_VMin(t.x); }},
        {"wl2norm", [](const Twin& t) { return N_VWL2Norm(t.x, t.w); }},
        {"l1norm", [](const Twin& t) { return N_VL1Norm(t.y); }},
    };
    for (const auto& [name, op] : ops) pair.expectSame(name, op);
}

TEST(SerialVectorOps, MinQuotientWithoutNonZeroDenominatorIsTheLargestValue) {
    OpsPair pair;
    pair.expectSame("minquotient over zeros", [](const Twin& t) {
        // With z all zero no entry qualifies for a quotient, so the result is just the starting
        // value of the minimum. It is checked against the library's result, not against a
        // constant.
        N_VConst(0.0, t.z);
        return N_VMinQuotient(t.x, t.z);
    });
}

TEST(SerialVectorOps, SolutionVectorsAndTheirClonesUseThem) {
    N_Vector v[6] = {};
    ASSERT_EQ(allocateSolution(4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
    N_Vector clone = N_VClone(v[0]);
    for (N_Vector u : {v[0], v[2], clone}) {
        // This shows only that the entry no longer points at the library's function; the results
        // are compared in the tests above.
        EXPECT_NE(u->ops->nvlinearsum, &N_VLinearSum_Serial);
        EXPECT_NE(u->ops->nvwrmsnormmask, &N_VWrmsNormMask_Serial);
    }
    N_VDestroy(clone);
    testing::internal::CaptureStdout();
    // The argument order differs from allocateSolution: res, held in v[3], comes before id, held
    // in v[2]. The capture around the call keeps the release messages out of the test log.
    freeSolution(&v[0], &v[1], &v[3], &v[2], &v[4], &v[5]);
    testing::internal::GetCapturedStdout();
}

}  // namespace
