#pragma once
// The work record of the structured Jacobian, shared by its assembly (jacobian.cpp) and its
// analytic columns (analyticColumns.cpp).
#include <cstddef>
#include <vector>

#include <gas/IdealGasMix.h>
#include <gas/Transport.h>

#include "model/fluxMaps.h"
#include "model/residue.h"

// What one thread works with: its gas objects; for the point it perturbs, the frozen map of each
// face applied to the point's current mole fractions, and for one column at a time the values of
// the perturbed point (with its arrays) and of its two faces (with their fluxes); the
// production-rate derivatives of a point. Working column by column keeps this in cache.
struct threadScratchTag {
    gas::IdealGasMix* gas;
    gas::Transport* trans;
    pointValuesTag point;
    faceValuesTag left, right;
    std::vector<double> pointStorage, gradients, faceY;
    std::vector<double> leftMapX, rightMapX, leftFlux, rightFlux;
    std::vector<double> dwdT, dwdP, dwdY, dcpR;
    std::vector<double> enthalpyWeights, massRates; // of the point's species columns
    std::vector<double> perDensity;                 // W_k / rho of the point's production rates
};

struct jacobianWorkTag {
    void* ida;
    size_t npts, nsp, nvar;
    int threads;
    std::vector<double> y, yp, F0, F;
    residualValuesTag base;
    fluxMapsTag fluxMaps;
    std::vector<double> mappedFluxes; // per face, the map times the current gradients (nsp)
    std::vector<double> spacing;      // per face, the current radius difference
    std::vector<threadScratchTag> scratch;
    bool quotientsOnly = false; // every column by difference quotients
};

// Mass fraction k of face i of y.
inline double faceMassFraction(const jacobianWorkTag* w, const UserDataTag* data, const double* y, size_t face, size_t k)
{
    const double* left = y + (face - 1) * w->nvar + data->kY;
    return 0.5 * (left[k] + left[w->nvar + k]);
}
