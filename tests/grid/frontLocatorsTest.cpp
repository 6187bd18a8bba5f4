#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid/frontLocators.h"

namespace {

const double NaN = std::nan("");
const size_t kR = 0, kT = 1, nvar = 3;  // a third unknown per point checks the stride

// A solution array with the given temperatures and radii (radius p when none are given);
// the third unknown of each point holds a decoy value larger than any temperature.
std::vector<double> profile(const std::vector<double>& T, std::vector<double> R = {}) {
    if (R.empty())
        for (size_t p = 0; p < T.size(); p++) R.push_back(static_cast<double>(p));
    std::vector<double> y;
    for (size_t p = 0; p < T.size(); p++) y.insert(y.end(), {R[p], T[p], 1e9});
    return y;
}

std::vector<double> uniformPositions(size_t n) {
    std::vector<double> x(n);
    for (size_t p = 0; p < n; p++) x[p] = 0.25 * static_cast<double>(p);  // exact spacings
    return x;
}

struct PeakCase {
    const char* name;
    std::vector<double> T;
    double peak;
    int point;  // counted from 1
};

TEST(FrontLocators, PeakTemperatureAndItsPointNumber) {
    const PeakCase cases[] = {
        {"single peak", {300, 900, 1500, 700}, 1500, 3},
        {"equal peaks: the inner wins", {300, 1800, 600, 1800, 300}, 1800, 2},
        {"peak at the last point", {300, 400, 500}, 500, 3},
        {"nothing above 0", {0, -5, 0}, 0, 0},
        {"NaN never wins", {NaN, 350, NaN, 340}, 350, 2},
        {"no points", {}, 0, 0},
    };
    for (const auto& c : cases) {
        const auto y = profile(c.T);
        EXPECT_EQ(maxTemperature(y.data(), kT, nvar, c.T.size()), c.peak) << c.name;
        EXPECT_EQ(maxTemperatureIndex(y.data(), kT, nvar, c.T.size()), c.point) << c.name;
    }
}

struct CurvCase {
    const char* name;
    std::vector<double> T;
    int index;  // counted from 0; 0 also stands for "no winner"
};

TEST(FrontLocators, CurvatureOnGridAndOnRadiusColumn) {
    // Absolute slopes per interval (uniform spacing) decide; equal maxima: the outer wins.
    const CurvCase cases[] = {
        {"foot of a front", {300, 300, 300, 800, 1300, 1300}, 2},
        {"two equal maxima: the outer wins", {0, 0, 1, 2, 2, 3, 4}, 4},
        {"all slopes equal: the last interior point", {1, 2, 3, 4, 5}, 3},
        {"flat profile: the last interior point", {7, 7, 7, 7}, 2},
        {"only negative curvature", {0, 2, 3}, 0},
        {"three points: the one candidate", {0, 0, 1}, 1},
        {"two points: no candidate", {0, 1}, 0},
        {"NaN candidates never win", {300, 300, 900, NaN, 900, 900}, 1},
    };
    for (const auto& c : cases) {
        const size_t n = c.T.size();
        const auto x = uniformPositions(n);
        const auto y = profile(c.T, x);
        EXPECT_EQ(maxCurvIndex(y.data(), kT, nvar, x.data(), n), c.index) << c.name;
        EXPECT_EQ(maxCurvIndexR(y.data(), kT, nvar, kR, n), c.index) << c.name;
        const double expected = c.index == 0 ? 0.0 : x[c.index];
        EXPECT_EQ(maxCurvPosition(y.data(), kT, nvar, x.data(), n), expected) << c.name;
    }
}

TEST(FrontLocators, RadiusFormMeasuresAgainstTheSolutionRadii) {
    // Linear in point number: every grid curvature is 0 and the last interior point wins. The
    // radii make the middle interval short, so against R the slope turns steep at point 1.
    const std::vector<double> T = {0, 1, 2, 3};
    const auto y = profile(T, {0, 4, 4.25, 8.25});
    const auto x = uniformPositions(T.size());
    EXPECT_EQ(maxCurvIndex(y.data(), kT, nvar, x.data(), T.size()), 2);
    EXPECT_EQ(maxCurvIndexR(y.data(), kT, nvar, kR, T.size()), 1);
}

TEST(FrontLocators, SteepestGradientRightEnd) {
    const auto x = uniformPositions(5);
    struct {
        const char* name;
        std::vector<double> T;
        double position;
    } cases[] = {
        {"steepest interval 2-3", {300, 310, 900, 950, 960}, x[2]},
        {"equal slopes: the outer wins", {0, 5, 5, 10, 10}, x[3]},
        {"constant profile: the last point", {300, 300, 300, 300, 300}, x[4]},
        {"falling profile counts by size", {900, 890, 300, 290, 280}, x[2]},
        {"NaN slopes never win", {300, NaN, 300, 400, 410}, x[3]},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maxGradPosition(profile(c.T).data(), kT, nvar, x.data(), 5), c.position) << c.name;
    EXPECT_EQ(maxGradPosition(profile({300}).data(), kT, nvar, x.data(), 1), 0.0);
}

TEST(FrontLocators, IsothermFirstPointAtOrAbove) {
    const std::vector<double> T = {300, 900, 1500, 1500, 800};
    const auto y = profile(T);
    const auto x = uniformPositions(T.size());
    struct {
        double Tiso, position;
    } cases[] = {{1000, x[2]}, {900, x[1]}, {1500, x[2]}, {200, x[0]}, {1600, x[0]}, {NaN, x[0]}};
    for (const auto& c : cases)
        EXPECT_EQ(isothermPosition(y.data(), c.Tiso, kT, nvar, x.data(), T.size()), c.position)
            << "Tiso " << c.Tiso;
    EXPECT_EQ(isothermPosition(y.data(), 1000, kT, nvar, x.data(), 0), 0.0);
}

}  // namespace
