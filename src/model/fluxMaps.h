#pragma once
// The diffusive fluxes of every face as linear maps of the face's gradients, taken at its
// transport properties and held while a Jacobian is filled. A Fickian model (mixture-averaged,
// unity Lewis number) gives j = a o g - c (a . g) for mole-fraction gradients g: the map is a
// diagonal less a rank-one part, 2 nsp numbers a face. The multicomponent model's map is dense,
// nsp x nsp, with a thermal velocity per species.
#include <cstddef>
#include <vector>

#include <gas/Transport.h>

struct fluxMapsTag {
    size_t nsp = 0, faces = 0;
    bool dense = false;
    // Dense maps are taken on gradients that sum to zero: a unit mole-fraction gradient of each
    // species against the reference species (whose column is zero), then a unit temperature
    // gradient (nsp x (nsp + 1), column-major).
    size_t reference = 0;
    std::vector<double> unitGradX, unitGradT;
    // Per face: a then c (2 nsp), or the dense map (nsp x nsp, column-major) then the thermal
    // velocities (flux per unit temperature gradient and face mass fraction, nsp).
    std::vector<double> maps;
    std::vector<char> thermal; // per face, whether any species has a thermal velocity
};

// Maps of the given number of faces, dense or Fickian.
void sizeFluxMaps(fluxMapsTag* m, size_t faces, size_t nsp, size_t reference, bool dense);
// Whether trans has a Fickian map (the gas it is bound to in any valid state).
bool hasFickianMap(gas::Transport* trans, size_t nsp);
// Map of face i (from 1) from trans, bound to the gas in the face state; Yf the face's mass
// fractions (the thermal velocities are fluxes per unit of them).
void buildFluxMap(fluxMapsTag* m, size_t face, gas::Transport* trans, const double* Yf);
// fluxes = map v, for the gradients v of the face (nsp), or for the mole fractions X of one of its
// points as the directions below take them.
void applyFluxMap(const fluxMapsTag* m, size_t face, const double* v, double* fluxes);
// out = scale map (e_j - X), the fluxes' change as the mole fractions X of a point of the face
// move towards species j (mapX: applyFluxMap of X).
void fluxMapDirection(const fluxMapsTag* m, size_t face, size_t j, const double* mapX, double scale, double* out);
// The thermal velocities of face i, nullptr where it has none.
const double* thermalVelocities(const fluxMapsTag* m, size_t face);
