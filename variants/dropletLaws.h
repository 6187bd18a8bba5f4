#pragma once
// Fixed property laws of the one-component droplets of the variant builds (T in K, SI units).
#include "problem/UserData.h"

// n-heptane-like liquid.
double heptaneHeatCapacity(double T);
double heptaneHeatOfVaporisation(double T);
double heptaneVapourPressure(double T);
extern const dropletLawsTag heptaneLikeLiquid;

// Water-like liquid.
double waterHeatCapacity(double T);
double waterHeatOfVaporisation(double T);
double waterVapourPressure(double T);
extern const dropletLawsTag waterLikeLiquid;
