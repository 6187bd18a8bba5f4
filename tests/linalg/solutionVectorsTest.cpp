/*
 * Checks how the solver's six vectors are created, filled and released, and how the shared
 * SUNDIALS context lives and dies. The tests keep the handles in one struct and go through two
 * small wrappers, one that allocates and one that frees and returns the printed text. That text is
 * compared exactly, so a change of wording or release order fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "linalg/solution.h"

namespace {

struct VectorsTag {
    N_Vector y = nullptr, ydot = nullptr, id = nullptr, res = nullptr, atolv = nullptr,
             constraints = nullptr;
};

int allocate(VectorsTag* v, size_t neq) {
    return allocateSolution(neq, &v->y, &v->ydot, &v->id, &v->res, &v->atolv,
                            &v->constraints);
}

std::string freeAll(VectorsTag* v) {
    testing::internal::CaptureStdout();
    // Here res goes before id, the reverse of allocateSolution; both are N_Vector pointers, so the
    // compiler would not notice a swap.
    freeSolution(&v->y, &v->ydot, &v->res, &v->id, &v->atolv, &v->constraints);
    return testing::internal::GetCapturedStdout();
}

void expectFilled(N_Vector v, size_t neq, double value) {
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(static_cast<size_t>(N_VGetLength(v)), neq);
    const double* a = N_VGetArrayPointer(v);
    for (size_t i = 0; i < neq; i++) ASSERT_EQ(a[i], value) << "entry " << i;
}

TEST(SolutionVectors, FillValues) {
    VectorsTag v;
    const size_t neq = 13 * 50;
    ASSERT_EQ(allocate(&v, neq), 0);
    expectFilled(v.y, neq, 0.0);
    expectFilled(v.ydot, neq, 0.0);
    expectFilled(v.id, neq, 0.0);
    // The residual is the one vector that starts at 1 and not 0.
    expectFilled(v.res, neq, 1.0);
    expectFilled(v.atolv, neq, 0.0);
    expectFilled(v.constraints, neq, 0.0);
    freeAll(&v);
}

TEST(SolutionVectors, ReleaseLinesInOrderThenEmptyOutput) {
    VectorsTag v;
    ASSERT_EQ(allocate(&v, 7), 0);
    EXPECT_EQ(freeAll(&v),
              "y Destroyed!\nydot Destroyed!\nres Destroyed!\nid Destroyed!\n"
              "atolv Destroyed!\nconstraints Destroyed!\n\n\n");
}

TEST(SolutionVectors, NullHandlesAreSkippedSilently) {
    VectorsTag v;
    ASSERT_EQ(allocate(&v, 7), 0);
    N_VDestroy(v.id);
    N_VDestroy(v.atolv);
    // The handles must be cleared after the direct destroy, or freeAll would release them a second
    // time.
    v.id = v.atolv = nullptr;
    EXPECT_EQ(freeAll(&v),
              "y Destroyed!\nydot Destroyed!\nres Destroyed!\nconstraints Destroyed!\n\n\n");
}

TEST(SolutionVectors, FailedCreationStopsAtOnce) {
    VectorsTag v;
    N_Vector untouched = reinterpret_cast<N_Vector>(&v);  // a marker, never dereferenced
    v.ydot = v.id = v.res = v.atolv = v.constraints = untouched;
    testing::internal::CaptureStdout();
    // 2^60 doubles of 8 bytes come to 2^63 bytes, so creating the first vector, y, fails and the
    // other five handles must keep the marker.
    const int status = allocate(&v, size_t(1) << 60);  // far beyond any memory
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Allocation Failed!\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(v.y, nullptr);
    for (N_Vector h : {v.ydot, v.id, v.res, v.atolv, v.constraints}) EXPECT_EQ(h, untouched);
}

TEST(SunContext, CreatedOnceAndRecreatedAfterRelease) {
    SUNContext first = sunContext();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sunContext(), first);
    freeSunContext();
    freeSunContext();  // a second release is harmless
    // Compared with null and not with first, since a new context may land at the old address.
    EXPECT_NE(sunContext(), nullptr);
    freeSunContext();
}

}  // namespace
