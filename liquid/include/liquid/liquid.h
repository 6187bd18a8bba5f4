// Liquid property library: propane, n-heptane and their mixture from the
// reference Helmholtz-energy equations of state.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace liquid {

// Every failure (unknown fluid, output or input pair, a state outside the
// range of the equations, a solver that did not converge) throws this.
class LiquidError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Property of a mixture given on mole fractions. Outputs: "D" (kg/m^3),
// "CPMASS" (J/(kg K)), "H" (J/kg), "T" (K), "P" (Pa). Input pairs: T/P
// (the liquid root of the equation of state), P/Q and T/Q with Q = 0
// (bubble point) or Q = 1 (dew point). Row i of the result holds the
// outputs at the state (values1[i], values2[i]). backend must be "" or
// "HEOS".
// Results are cached per thread: a repeat of the exact inputs returns the
// stored result, bit for bit the fresh one; a new temperature at a known
// composition and pressure starts from the last liquid root there, and its
// density and c_p may differ from a computation from scratch by rounding
// (a few tens of units in the last place at most).
std::vector<std::vector<double>> PropsSImulti(const std::vector<std::string>& outputs,
                                              const std::string& in1, const std::vector<double>& values1,
                                              const std::string& in2, const std::vector<double>& values2,
                                              const std::string& backend,
                                              const std::vector<std::string>& fluids,
                                              const std::vector<double>& fractions);

// Property of the pure fluid "Propane" or "n-Heptane". T/P gives the stable
// single phase; P/Q and T/Q the saturated states (0 <= Q <= 1).
double PropsSI(const std::string& output, const std::string& in1, double v1,
               const std::string& in2, double v2, const std::string& fluid);

// The same calls on one state without argument lists or names, for callers
// that evaluate a property many times: the computation, the cache and the
// errors are those of the calls above (results are bit for bit theirs for
// the same sequence of calls), and nothing is allocated once a thread has
// made its first call. v1 and v2 are the inputs in the order the pair
// names them.
enum class Output { T, P, D, CPMASS, H };
enum class InputPair { TP, PQ, TQ };
enum class Fluid { Propane, nHeptane };

// Propane + n-heptane with the mole fractions x = {propane, n-heptane}.
double mixtureProperty(Output output, InputPair pair, double v1, double v2, const double x[2]);
double fluidProperty(Output output, InputPair pair, double v1, double v2, Fluid fluid);

// Latent heat of each component of the liquid propane + n-heptane of mole
// fractions x at (T, P) [J/kg], into L = {propane, n-heptane}. More than 5 K
// below the component's critical temperature it is the pure fluid's at T,
// the enthalpy of its saturated vapour less that of its saturated liquid. At
// and above the critical temperature, where the pure fluid has no two phases
// (its latent heat fell to zero there) but the component still leaves a
// liquid mixture with heat, it is the component's partial latent heat in the
// liquid: its ideal-gas enthalpy less its partial molar enthalpy in the
// liquid at (T, P, x), R T^2 (d ln phi_i/dT) at constant P and x per unit
// mass. Over the 5 K between, the one passes into the other (a smoothstep in
// T), so that the latent heat has no step for an evaporating surface to
// stall on.
void componentLatentHeats(double T, double P, const double x[2], double L[2]);

// Critical pressure of propane + n-heptane of mole fractions x [Pa]: the
// bubble points of that liquid exist below it only. Found on the phase
// envelope, which is traced once per composition and thread; a pure fluid
// gives its own critical pressure.
double mixtureCriticalPressure(const double x[2]);

} // namespace liquid
