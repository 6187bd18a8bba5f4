#pragma once
// Properties of the propane / n-heptane droplet from the liquid property library. x holds the
// mole fractions of propane and n-heptane, in that order, as given (no normalisation). A state
// the library cannot compute yields NaN, which the caller treats as a failed evaluation.

// Partial vapour pressure [Pa] of component c (0 propane, 1 n-heptane) over the liquid x at T:
// Raoult's law with Antoine vapour pressures.
double getVapourPressure(const double* x, int component, double T);
// Mixture density at (T, P) [kg/m^3].
double getLiquidRho(const double* x, double T, double P);
// Mixture mass-specific heat capacity at (T, P) [J/(kg K)].
double getLiquidCp(const double* x, double T, double P);
// Latent heats [J/kg] of propane (L[0]) and n-heptane (L[1]) leaving the liquid x at (T, P): more
// than 5 K below a component's critical temperature the pure fluid's at T (its saturated vapour's
// enthalpy less its saturated liquid's), at and above it, where the pure fluid's has fallen to
// zero, its partial latent heat in the liquid from the equation of state, and a smooth passage
// between (liquid::componentLatentHeats); NaN where the library refuses the state.
void getLatentHeats(const double* x, double T, double P, double* L);
// Mass fractions of the liquid of mole fractions x (propane, n-heptane) into w, and back.
void liquidMassFractions(const double* x, double* w);
void liquidMoleFractions(const double* w, double* x);
// Heat of vaporisation of the liquid x at its temperature T and pressure P [J/kg]: the
// components' latent heats weighted by their mass fractions in the liquid. (The surface balance
// weights them by the components' shares of the evaporating flux instead.)
double getLiquidHv(const double* x, double T, double P);
// Bubble point of the liquid of composition x at P [K]: where the droplet starts to boil, above
// which its temperature is held. A fraction of zero gives the pure fluid's saturation
// temperature. Repeated calls at the same x and P are answered from the library's cache.
double getLiquidMaxT(const double* x, double P);
// Bubble point of the liquid x at P by Raoult's law with the Antoine vapour pressures above [K]:
// where the partial pressures of getVapourPressure sum to P, so the same law that sets the
// surface vapour. Cheap for every new composition, which the equation of state's bubble point
// is not; NaN where no temperature gives P.
double getRaoultBubblePoint(const double* x, double P);
// 0 when the liquid of composition x has bubble and dew points at P [Pa], that is P lies below
// the critical pressure of its composition (and not within the few 1e-4 of it where they cannot
// be computed); otherwise -1 with a message naming `what` (the source of the pressure), the
// pressure and that limit.
int checkLiquidPressure(const double* x, double P, const char* what);
