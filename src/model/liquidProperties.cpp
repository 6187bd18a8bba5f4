#include "model/liquidProperties.h"

#include <cmath>
#include <cstdio>

#include <liquid/fluid.h>
#include <liquid/liquid.h>

#include "common/messages.h"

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

// Dew-point minus bubble-point enthalpy of the liquid x at P [J/kg]: positive wherever both
// points exist below the critical pressure of x.
double envelopeEnthalpyGap(const double* x, double P)
{
    return mixtureOrNaN(Output::H, InputPair::PQ, P, 1.0, x) - mixtureOrNaN(Output::H, InputPair::PQ, P, 0.0, x);
}

} // namespace

double getVapourPressure(const double* x, int component, double T)
{
    if (component == 0) return x[0] * 1e5 * std::pow(10.0, 4.53678 - 1149.36 / (T + 24.906));
    return x[1] * 1e5 * std::pow(10.0, 4.02832 - 1268.636 / (T - 56.199));
}

double getRaoultBubblePoint(const double* x, double P)
{
    // Newton on ln(sum_k p_k) - ln P, nearly linear in 1/T; d ln p_k/dT = ln(10) B_k/(T + C_k)^2.
    const double B[2] = {1149.36, 1268.636}, C[2] = {24.906, -56.199};
    double T = 300.0;
    for (int iteration = 0; iteration < 50; iteration++) {
        double sum = 0.0, slope = 0.0;
        for (int c = 0; c < 2; c++) {
            const double p = getVapourPressure(x, c, T);
            sum += p;
            slope += p * std::log(10.0) * B[c] / ((T + C[c]) * (T + C[c]));
        }
        const double step = (std::log(sum) - std::log(P)) * sum / slope;
        T = std::fmin(std::fmax(T - step, 0.5 * T), 2.0 * T); // C[1] puts a pole at 56 K
        if (std::fabs(step) < 1e-9 * T) return T;
    }
    return NAN;
}

double getLiquidRho(const double* x, double T, double P)
{
    return mixtureOrNaN(Output::D, InputPair::TP, T, P, x);
}

double getLiquidCp(const double* x, double T, double P)
{
    return mixtureOrNaN(Output::CPMASS, InputPair::TP, T, P, x);
}

void getLatentHeats(const double* x, double T, double P, double* L)
{
    try {
        liquid::componentLatentHeats(T, P, x, L);
    } catch (const liquid::LiquidError&) {
        L[0] = L[1] = NAN;
    }
}

void liquidMassFractions(const double* x, double* w)
{
    const double m0 = x[0] * liquid::propaneData().molarMass, m1 = x[1] * liquid::heptaneData().molarMass;
    w[0] = m0 / (m0 + m1);
    w[1] = m1 / (m0 + m1);
}

void liquidMoleFractions(const double* w, double* x)
{
    const double n0 = w[0] / liquid::propaneData().molarMass, n1 = w[1] / liquid::heptaneData().molarMass;
    x[0] = n0 / (n0 + n1);
    x[1] = n1 / (n0 + n1);
}

double getLiquidHv(const double* x, double T, double P)
{
    double w[2], L[2];
    liquidMassFractions(x, w);
    getLatentHeats(x, T, P, L);
    // A component of no mass adds nothing, also where its latent heat is not defined.
    double hv = 0.0;
    for (int c = 0; c < 2; c++)
        if (w[c] > 0.0) hv += w[c] * L[c];
    return hv;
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
        reportError("%s: no critical pressure of the droplet liquid (%s)!\n", what, e.what());
        return -1;
    }
    if (P < limit && envelopeEnthalpyGap(x, P) > 0.0 && std::isfinite(getLiquidMaxT(x, P)))
        return 0;
    if (P < limit) { // within a few 1e-4 of it, where the flash cannot resolve the phases
        printf("%s: %.6g Pa (%.4g atm) lies so close to %.5g Pa, the critical pressure of the droplet liquid "
               "(propane mole fraction %.4g), that its bubble and dew points cannot be computed!\n",
               what, P, P / atmosphere, limit, x[0]);
        return -1;
    }
    reportError("%s: %.6g Pa (%.4g atm) is not below %.5g Pa (%.4g atm), the critical pressure of the droplet "
           "liquid (propane mole fraction %.4g): it has no bubble or dew point there!\n",
           what, P, P / atmosphere, limit, limit / atmosphere, x[0]);
    return -1;
}
