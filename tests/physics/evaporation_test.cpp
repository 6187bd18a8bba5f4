// A droplet evaporating in hot air without chemistry: the d^2-law and the mass balance.
#include <cmath>

#include <gtest/gtest.h>

#include "gas/IdealGasMix.h"
#include "model/liquidProperties.h"
#include "solverRun.h"

namespace {

const double dropletX[2] = {0.5, 0.5}; // as in data/evaporation/input.dat

class DropletEvaporation : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new std::string(scratchDirectory());
        std::string source = PHYSICS_DATA "/evaporation/";
        writeText(*dir + "/input.dat", readText(source + "input.dat"));
        writeText(*dir + "/initialCondition.dat", readText(source + "initialCondition.dat"));
        writeInertMechanism(*dir + "/inert.yaml");
        status = runSolver(*dir);
        profiles = new std::vector<profileTag>(readProfiles(*dir + "/output.dat"));
        mix = new gas::IdealGasMix(*dir + "/inert.yaml");
    }
    static void TearDownTestSuite()
    {
        delete mix;
        delete profiles;
        delete dir;
    }
    void SetUp() override
    {
        ASSERT_EQ(status, 0) << "see " << *dir << "/log.txt";
        ASSERT_GT(profiles->size(), 20u);
    }

    // Sets the mixture to the state of a row: T, P and the mass fractions.
    static void setState(const std::vector<double>& row)
    {
        mix->setState_TPY(row[colT], row[colP()], &row[colY]);
    }
    static size_t colP() { return colY + mix->nSpecies(); }
    static size_t colMdot() { return colP() + 1; }

    static double dropletMass(const profileTag& p)
    {
        const auto& s = p.rows.front();
        return getLiquidRho(dropletX, s[colT], s[colP()]) * std::pow(s[colR], 3) / 3.0;
    }

    // Trapezoidal integral of rho R^2 dR from the surface to the last point, per steradian.
    static double gasMass(const profileTag& p)
    {
        double total = 0.0, previous = 0.0;
        for (size_t i = 0; i < p.rows.size(); i++) {
            setState(p.rows[i]);
            double current = mix->density() * p.rows[i][colR] * p.rows[i][colR];
            if (i > 0) total += 0.5 * (previous + current) * (p.rows[i][colR] - p.rows[i - 1][colR]);
            previous = current;
        }
        return total;
    }

    static std::string* dir;
    static int status;
    static std::vector<profileTag>* profiles;
    static gas::IdealGasMix* mix;
};

std::string* DropletEvaporation::dir = nullptr;
int DropletEvaporation::status = -1;
std::vector<profileTag>* DropletEvaporation::profiles = nullptr;
gas::IdealGasMix* DropletEvaporation::mix = nullptr;

TEST_F(DropletEvaporation, SquaredDiameterFallsLinearlyAtTheQuasiSteadyRate)
{
    // The surface temperature settles within the first millisecond; fit the last two thirds.
    auto fit = fitSquaredDiameter(*profiles, profiles->back().t / 3.0);
    ASSERT_GT(fit.points, 10u);
    ASSERT_GT(fit.fall, 0.1 * fit.first) << "the droplet hardly evaporates";
    EXPECT_LT(fit.worst, 0.01 * fit.fall) << "d^2 is not linear in time";

    // The ambient state is the outer point at the start, the surface state that at the end of
    // the run.
    const auto& surface = profiles->back().rows.front();
    const auto& ambient = profiles->front().rows.back();
    double Ts = surface[colT], P = surface[colP()];
    auto q = quasiSteadyRate(mix, surface, ambient, getLiquidRho(dropletX, Ts, P), getLiquidHv(dropletX, Ts, P));
    EXPECT_NEAR(-fit.slope, q.K, 0.3 * q.K) << "lambda " << q.lambda << ", cp " << q.cp << ", B " << q.B;
}

// On the mass grid the gas between the surface and the last point keeps its mass; the vapour
// crosses every point at the surface's mass flux and leaves through the last one. The droplet
// loss therefore balances the change of the gas in the domain plus the time integral of the
// outflow (trapezoidal over the saved steps; the starting profile's flux is the one before the
// consistent initial condition, so the first step takes that of the step after it).
TEST_F(DropletEvaporation, DropletLossEqualsGasGainPlusOutflow)
{
    const auto& P = *profiles;
    double outflow = 0.0;
    for (size_t n = 1; n < P.size(); n++) {
        double before = n == 1 ? P[1].rows.back()[colMdot()] : P[n - 1].rows.back()[colMdot()];
        outflow += 0.5 * (before + P[n].rows.back()[colMdot()]) * (P[n].t - P[n - 1].t);
    }
    double lost = dropletMass(P.front()) - dropletMass(P.back());
    double gained = gasMass(P.back()) - gasMass(P.front());
    ASSERT_GT(lost, 0.0);
    // The surface follows the liquid's thermal expansion too, so only evaporation changes
    // the droplet mass rho_l R^3/3.
    EXPECT_NEAR(gained + outflow, lost, 0.01 * lost) << "gas gained " << gained << ", outflow " << outflow;
}

} // namespace
