#pragma once
// Transport managers bound to an ideal-gas mixture.
#include <cstddef>
#include <string>

#include "gas/IdealGasMix.h"

namespace gas {

class Transport {
public:
    virtual ~Transport() = default;
    virtual std::string model() const = 0;
    virtual double viscosity() = 0;           // [Pa s]
    virtual double thermalConductivity() = 0; // [W/(m K)]
    virtual void getMixDiffCoeffs(double* d) = 0;                  // [m^2/s]
    virtual void getMultiDiffCoeffs(std::size_t ld, double* d) = 0; // d[ld*j + i] = D_ij
    virtual void getThermalDiffCoeffs(double* dt) = 0;             // [kg/(m s)]
    // Diffusive mass fluxes j_k [kg/(m^2 s)] for gradients in ndim directions;
    // gradX[ldx*n + k] and fluxes[ldf*n + k] for direction n.
    virtual void getSpeciesFluxes(std::size_t ndim, const double* gradT, std::size_t ldx,
                                  const double* gradX, std::size_t ldf, double* fluxes) = 0;
    // Where the fluxes have the form j = a o gradX - c (a . gradX) (Fickian fluxes with a
    // mass-weighted correction, no thermal diffusion), its factors a and c [kg/(m s)] and [-]
    // (nsp each) at the current state, with which getSpeciesFluxes forms them; false (a and c
    // untouched) for a model of another form.
    virtual bool getFluxFactors(double*, double*) { return false; }
};

// Models: "Mix"/"mixture-averaged", "Multi"/"multicomponent", "UnityLewis"/"unity-Lewis-number".
// Throws GasError for an unknown model or a species without transport data.
Transport* newTransportMgr(const std::string& model, IdealGasMix* gas, int loglevel = 0, int ndim = 1);

} // namespace gas
