#include "model/liquidProperties.h"

#include <cmath>
#include <cstdio>

#include <liquid/liquid.h>

namespace {

using liquid::InputPair;
using liquid::Output;

// One property of the propane / n-heptane mixture at the state (v1, v2) of the pair; NaN when
// the library refuses the state.
double mixtureOrNaN(Output output, InputPair pair, double v1, double v2, const double* x)
{
    try {
        return liquid::mixtureProperty(output, pair, v1, v2, x);
    } catch (const liquid::LiquidError&) {
        return NAN;
    }
}

constexpr double atmosphere = 101325.0; // Pa

} // namespace

double getVapourPressure(const double* x, int component, double T)
{
    if (component == 0) return x[0] * 1e5 * std::pow(10.0, 4.53678 - 1149.36 / (T + 24.906));
    return x[1] * 1e5 * std::pow(10.0, 4.02832 - 1268.636 / (T - 56.199));
}

double getLiquidRho(const double* x, double T, double P)
{
    return mixtureOrNaN(Output::D, InputPair::TP, T, P, x);
}

double getLiquidCp(const double* x, double T, double P)
{
    return mixtureOrNaN(Output::CPMASS, InputPair::TP, T, P, x);
}

double getLiquidHv(const double* x, double /*T*/, double P)
{
    const double hv = mixtureOrNaN(Output::H, InputPair::PQ, P, 1.0, x) -
                      mixtureOrNaN(Output::H, InputPair::PQ, P, 0.0, x);
    return hv > 0.0 ? hv : NAN;
}

double getLiquidMaxT(const double* x, double P)
{
    if (x[0] > 0.0 && x[1] > 0.0)
        return mixtureOrNaN(Output::T, InputPair::PQ, P, 0.0, x);
    try {
        const liquid::Fluid fluid = x[0] > 0.0 ? liquid::Fluid::Propane : liquid::Fluid::nHeptane;
        return liquid::fluidProperty(Output::T, InputPair::PQ, P, 0.0, fluid);
    } catch (const liquid::LiquidError&) {
        return NAN;
    }
}

int checkLiquidPressure(const double* x, double P, const char* what)
{
    double limit;
    try {
        limit = liquid::mixtureCriticalPressure(x);
    } catch (const liquid::LiquidError& e) {
        printf("%s: no critical pressure of the droplet liquid (%s)!\n", what, e.what());
        return -1;
    }
    if (P < limit && std::isfinite(getLiquidHv(x, 0.0, P)) && std::isfinite(getLiquidMaxT(x, P)))
        return 0;
    if (P < limit) { // within a few 1e-4 of it, where the flash cannot resolve the phases
        printf("%s: %.6g Pa (%.4g atm) lies so close to %.5g Pa, the critical pressure of the droplet liquid "
               "(propane mole fraction %.4g), that its bubble and dew points cannot be computed!\n",
               what, P, P / atmosphere, limit, x[0]);
        return -1;
    }
    printf("%s: %.6g Pa (%.4g atm) is not below %.5g Pa (%.4g atm), the critical pressure of the droplet "
           "liquid (propane mole fraction %.4g): it has no bubble or dew point there!\n",
           what, P, P / atmosphere, limit, limit / atmosphere, x[0]);
    return -1;
}
