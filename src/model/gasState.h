#pragma once
// Point and face states of the gas mixture, the area factor of the geometry and the ignition
// source. The gas object is shared scratch state: every call below overwrites its state.
#include <cstddef>

#include <gas/IdealGasMix.h>

#include "problem/UserData.h"

// Load point i (counted from 1) of y into the gas object: temperature, then the mass fractions as
// they stand (no renormalisation while the integrator iterates), then pressure.
inline void setGasState(gas::IdealGasMix* gas, const UserDataTag* data, const double* y, size_t i)
{
    const double* point = y + (i - 1) * data->nvar;
    gas->setTemperature(point[data->kT]);
    gas->setMassFractions_NoNorm(point + data->kY);
    gas->setPressure(point[data->kP]);
}
inline void setGas(UserData data, const double* y, size_t i) { setGasState(data->gas, data, y, i); }

// Face i+1/2 between points i and i+1 (1 <= i < npts): density, thermal conductivity and the
// diffusive mass flux of every species (nsp values, positive towards larger radius). The face
// carries the mean temperature and mass fractions of both points and the pressure of point i;
// gradients are taken in radius. The gas object is left in the face state.
void getTransport(UserData data, const double* y, size_t i, double* rhof, double* lambdaf,
                  double* fluxes);
// The gas object in the state of face i+1/2: the mean temperature and mass fractions of both
// points, the pressure of point i.
void setFaceState(gas::IdealGasMix* gas, const UserDataTag* data, const double* y, size_t i);
// The same in a given gas object and transport manager, from the mole fractions of both points
// (nsp each).
void getFaceTransport(gas::IdealGasMix* gas, gas::Transport* trans, const UserDataTag* data, const double* y,
                      size_t i, const double* Xleft, const double* Xright, double* rhof, double* lambdaf,
                      double* fluxes);
// The gradients of face i+1/2 from the mole fractions of its two points: mole fractions (nsp
// values) and temperature, in radius.
void getGradientsBetween(const UserDataTag* data, const double* y, size_t i, const double* Xleft,
                         const double* Xright, double* gradX, double* gradT);

// Area factor of a surface at radius x: 1, x or x^2 for metric 0, 1 or 2; 1 for any other metric.
inline double calc_area(double x, const int* metric)
{
    switch (*metric) {
    case 1:
        return x;
    case 2:
        return x * x;
    default:
        return 1.0;
    }
}
// d calc_area / dx.
inline double areaSlope(double x, int metric) { return metric == 1 ? 1.0 : metric == 2 ? 2.0 * x : 0.0; }

// Volumetric heat source of the ignition kernel: Q inside the kernel (x <= kernelSize) up to the
// ignition time (t <= ignTime), else 0. Any NaN operand gives 0.
inline double Qdot(const double* t, const double* x, const double* ignTime,
                   const double* kernelSize, const double* Q)
{
    return (*x <= *kernelSize && *t <= *ignTime) ? *Q : 0.0;
}
