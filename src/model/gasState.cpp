/*
 * Computes density, conductivity and species fluxes at the face between two neighbouring grid
 * points. getTransport loads both points in turn for their mole fractions; getFaceTransport then
 * takes the gradients, puts the gas in the face state and reads the properties from it. They share
 * one buffer per thread, cut into four parts of nsp values, so no part may be reused while a
 * caller still needs it.
 */
#include "model/gasState.h"

#include <vector>

#include <gas/Transport.h>

namespace {

// Scratch of the face transport, sized once for the mechanism and reused on every face of the
// calling thread: face mass fractions, mole-fraction gradients and, for getTransport, the mole
// fractions of both points.
double* transportScratch(size_t nsp)
{
    thread_local std::vector<double> scratch;
    // Growing can move the buffer and invalidate pointers already handed out; nested calls pass
    // the same nsp, so only the outermost can grow it.
    if (scratch.size() < 4 * nsp)
        scratch.resize(4 * nsp);
    return scratch.data();
}

} // namespace

void getGradientsBetween(const UserDataTag* data, const double* y, size_t i, const double* Xleft,
                         const double* Xright, double* gradX, double* gradT)
{
    // Points count from 1: with nvar = 10, face 3 reads from offsets 20 and 30.
    const double* left = y + (i - 1) * data->nvar;
    const double* right = left + data->nvar;
    const double dr = right[data->kR] - left[data->kR];
    for (size_t k = 0; k < data->nsp; k++) gradX[k] = (Xright[k] - Xleft[k]) / dr;
    *gradT = (right[data->kT] - left[data->kT]) / dr;
}

void setFaceState(gas::IdealGasMix* gas, const UserDataTag* data, const double* y, size_t i)
{
    const size_t nsp = data->nsp;
    double* Yf = transportScratch(nsp);
    const double* left = y + (i - 1) * data->nvar;
    const double* right = left + data->nvar;
    for (size_t k = 0; k < nsp; k++) Yf[k] = 0.5 * (left[data->kY + k] + right[data->kY + k]);
    gas->setTemperature(0.5 * (left[data->kT] + right[data->kT]));
    gas->setMassFractions_NoNorm(Yf);
    gas->setPressure(left[data->kP]);
}

void getFaceTransport(gas::IdealGasMix* gas, gas::Transport* trans, const UserDataTag* data, const double* y,
                      size_t i, const double* Xleft, const double* Xright, double* rhof, double* lambdaf,
                      double* fluxes)
{
    // Skips the first nsp values, which setFaceState overwrites while gradX is still needed.
    double* gradX = transportScratch(data->nsp) + data->nsp;
    double gradT = 0.0;
    getGradientsBetween(data, y, i, Xleft, Xright, gradX, &gradT);
    setFaceState(gas, data, y, i);
    *rhof = gas->density();
    *lambdaf = trans->thermalConductivity();
    trans->getSpeciesFluxes(1, &gradT, data->nsp, gradX, data->nsp, fluxes);
}

void getTransport(UserData data, const double* y, size_t i, double* rhof, double* lambdaf,
                  double* fluxes)
{
    double* Xleft = transportScratch(data->nsp) + 2 * data->nsp;
    double* Xright = Xleft + data->nsp;
    setGasState(data->gas, data, y, i);
    data->gas->getMoleFractions(Xleft);
    // Overwrites the left point's state, so its mole fractions had to be copied out first.
    setGasState(data->gas, data, y, i + 1);
    data->gas->getMoleFractions(Xright);
    getFaceTransport(data->gas, data->trans, data, y, i, Xleft, Xright, rhof, lambdaf, fluxes);
}
