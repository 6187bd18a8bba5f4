// envelope-sweep: the dense check of the bubble and dew points of propane + n-heptane, for
// x_propane = 0.05 .. 0.95 and pressures from 0.1 MPa up to the critical pressure of each
// composition (steps of 1 %, then 1e-2 .. 1e-5 below it). At every state the result is either
// a reported failure or T_bubble < T_dew with h_v > 0, continuous in P and inverted by the
// (T, Q) flash. Prints one line per violation or failure and a summary; exit status 1 when a
// wrong value was returned.
#include "liquid/liquid.h"

#include <cmath>
#include <cstdio>

#include "common/commandLine.h"

namespace {

using liquid::InputPair;
using liquid::Output;

struct Counts {
    int states = 0, wrong = 0, failed = 0;
};

double at(Output out, InputPair pair, double v, int Q, const double z[2])
{
    return liquid::mixtureProperty(out, pair, v, Q, z);
}

// Whether the bubble (Q = 0) or dew point T at P joins those at 0.9995 P and 0.999 P without a
// jump: the middle one near the mean of the others, all within 5 K (the slope grows without
// bound only where the pressure turns at the top of a branch).
bool continuousBelow(const double z[2], double P, int Q, double T)
{
    const double mid = at(Output::T, InputPair::PQ, 0.9995 * P, Q, z);
    const double low = at(Output::T, InputPair::PQ, 0.999 * P, Q, z);
    return std::fabs(mid - 0.5 * (T + low)) < 0.01 + 0.25 * std::fabs(low - T) && std::fabs(low - T) < 5.0;
}

void check(const double z[2], double P, Counts& c)
{
    ++c.states;
    try {
        const double Tb = at(Output::T, InputPair::PQ, P, 0, z), Td = at(Output::T, InputPair::PQ, P, 1, z);
        const double hv = at(Output::H, InputPair::PQ, P, 1, z) - at(Output::H, InputPair::PQ, P, 0, z);
        const bool continuous = continuousBelow(z, P, 0, Tb) && continuousBelow(z, P, 1, Td);
        const bool inverted =
            std::fabs(at(Output::P, InputPair::TQ, Tb, 0, z) / P - 1.0) < 1e-6 &&
            std::fabs(at(Output::T, InputPair::PQ, at(Output::P, InputPair::TQ, Td, 1, z), 1, z) - Td) < 1e-6;
        if (!(Tb < Td && hv > 0.0 && continuous && inverted)) {
            ++c.wrong;
            std::printf("wrong: x = %.2f, P = %.8g Pa: T_bubble = %.6f K, T_dew = %.6f K, hv = %.6g J/kg%s%s\n",
                        z[0], P, Tb, Td, hv, continuous ? "" : ", jumps", inverted ? "" : ", not inverted");
        }
    } catch (const liquid::LiquidError& e) {
        ++c.failed;
        std::printf("failed: x = %.2f, P = %.8g Pa (%.2g below the critical pressure): %s\n", z[0], P,
                    1.0 - P / liquid::mixtureCriticalPressure(z), e.what());
    }
}

} // namespace

const char* const help =
    "usage: envelope-sweep | --help | --version\n\n"
    "Checks the bubble and dew points of propane + n-heptane for x_propane 0.05 .. 0.95 from\n"
    "0.1 MPa up to each composition's critical pressure. Reads and writes no files; prints one line\n"
    "per violation or reported failure and a summary; exit status 1 when a wrong value was returned.\n";

int main(int argc, char** argv)
{
    if (answerHelpOrVersion(argc, argv, "envelope-sweep", help)) return 0;
    if (argc > 1) {
        std::fprintf(stderr, "envelope-sweep: unknown argument %s\nusage: envelope-sweep | --help | --version\n",
                     argv[1]);
        return 2;
    }
    Counts c;
    for (int i = 1; i <= 19; ++i) {
        const double z[2] = {0.05 * i, 1.0 - 0.05 * i};
        const double pc = liquid::mixtureCriticalPressure(z);
        for (double P = 1e5; P < 0.99 * pc; P *= 1.01)
            check(z, P, c);
        for (double below : {1e-2, 1e-3, 1e-4, 1e-5})
            check(z, (1.0 - below) * pc, c);
    }
    std::printf("%d states: %d wrong, %d reported failures\n", c.states, c.wrong, c.failed);
    return c.wrong > 0;
}
