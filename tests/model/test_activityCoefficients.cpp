#include <cmath>

#include <gtest/gtest.h>

#include "model/activityCoefficients.h"

TEST(ActivityCoefficients, PropaneHeptaneMixtures)
{
    const struct {
        double x[2];
        double gamma[2];
    } cases[] = {
        {{0.5, 0.5}, {0.930, 0.955}},
        {{0.1, 0.9}, {0.844, 0.999}},
        {{0.9, 0.1}, {0.996, 0.800}},
    };
    for (const auto& c : cases) {
        double gamma[2];
        getGamma(c.x, gamma);
        EXPECT_NEAR(gamma[0], c.gamma[0], 5e-4) << "x1 = " << c.x[0];
        EXPECT_NEAR(gamma[1], c.gamma[1], 5e-4) << "x1 = " << c.x[0];
    }
}

// A pure liquid has coefficient 1 and the absent component its finite infinite-dilution value.
TEST(ActivityCoefficients, PureComponentGivesDilutionLimit)
{
    for (int pure = 0; pure < 2; ++pure) {
        double x[2] = {0.0, 0.0};
        x[pure] = 1.0;
        double gamma[2];
        getGamma(x, gamma);
        EXPECT_NEAR(gamma[pure], 1.0, 1e-12);
        const double nearlyPure[2] = {pure == 0 ? 1.0 - 1e-9 : 1e-9, pure == 0 ? 1e-9 : 1.0 - 1e-9};
        double nearGamma[2];
        getGamma(nearlyPure, nearGamma);
        ASSERT_TRUE(std::isfinite(gamma[1 - pure]));
        EXPECT_NEAR(gamma[1 - pure], nearGamma[1 - pure], 1e-6);
    }
}
