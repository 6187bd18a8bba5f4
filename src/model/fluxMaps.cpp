#include "model/fluxMaps.h"

#include <algorithm>

namespace {

size_t faceSize(const fluxMapsTag* m) { return m->dense ? m->nsp * (m->nsp + 1) : 2 * m->nsp; }

double* mapOf(fluxMapsTag* m, size_t face) { return m->maps.data() + (face - 1) * faceSize(m); }
const double* mapOf(const fluxMapsTag* m, size_t face) { return m->maps.data() + (face - 1) * faceSize(m); }

// The transport manager's fluxes for the unit gradients, the reference column zero; thermal
// diffusion held as a velocity, since its coefficient of a species in traces grows with the
// species' own fraction.
void buildDenseMap(fluxMapsTag* m, size_t face, gas::Transport* trans, const double* Yf)
{
    const size_t nsp = m->nsp;
    double* map = mapOf(m, face);
    trans->getSpeciesFluxes(nsp + 1, m->unitGradT.data(), nsp, m->unitGradX.data(), nsp, map);
    std::fill(map + m->reference * nsp, map + (m->reference + 1) * nsp, 0.0);
    bool thermal = false;
    for (size_t k = 0; k < nsp; k++) {
        double& velocity = map[nsp * nsp + k];
        velocity = Yf[k] > 0.0 ? velocity / Yf[k] : 0.0;
        thermal = thermal || velocity != 0.0;
    }
    m->thermal[face - 1] = thermal;
}

} // namespace

void sizeFluxMaps(fluxMapsTag* m, size_t faces, size_t nsp, size_t reference, bool dense)
{
    m->nsp = nsp;
    m->faces = faces;
    m->dense = dense;
    m->reference = reference;
    m->unitGradX.clear();
    m->unitGradT.clear();
    if (dense) {
        m->unitGradX.assign(nsp * (nsp + 1), 0.0);
        m->unitGradT.assign(nsp + 1, 0.0);
        for (size_t n = 0; n < nsp; n++) {
            if (n == reference) continue;
            m->unitGradX[n * nsp + n] = 1.0;
            m->unitGradX[n * nsp + reference] = -1.0;
        }
        m->unitGradT[nsp] = 1.0;
    }
    m->maps.assign(faces * faceSize(m), 0.0);
    m->maps.shrink_to_fit();
    m->thermal.assign(faces, 0);
}

bool hasFickianMap(gas::Transport* trans, size_t nsp)
{
    std::vector<double> a(nsp), c(nsp);
    return trans->getFluxFactors(a.data(), c.data());
}

void buildFluxMap(fluxMapsTag* m, size_t face, gas::Transport* trans, const double* Yf)
{
    if (m->dense) {
        buildDenseMap(m, face, trans, Yf);
        return;
    }
    double* a = mapOf(m, face);
    trans->getFluxFactors(a, a + m->nsp);
}

// In the Fickian form the sum runs as the transport manager's own, so that the fluxes of the
// current gradients equal its fluxes to the last bit.
void applyFluxMap(const fluxMapsTag* m, size_t face, const double* v, double* fluxes)
{
    const size_t nsp = m->nsp;
    const double* map = mapOf(m, face);
    if (!m->dense) {
        const double *a = map, *c = map + nsp;
        double sum = 0.0;
        for (size_t k = 0; k < nsp; k++) {
            fluxes[k] = a[k] * v[k];
            sum += fluxes[k];
        }
        for (size_t k = 0; k < nsp; k++) fluxes[k] -= c[k] * sum;
        return;
    }
    // A plain loop, not a BLAS call: OpenBLAS hands every level-3 call a buffer from a pool it
    // shares under a lock, and the threads filling the Jacobian queued for it at every point.
    std::fill(fluxes, fluxes + nsp, 0.0);
    for (size_t j = 0; j < nsp; j++) {
        const double* column = map + j * nsp;
        const double vj = v[j];
        for (size_t k = 0; k < nsp; k++) fluxes[k] += column[k] * vj;
    }
}

// Dense: the map's column j (e_j against the reference) less map X (X against the reference).
void fluxMapDirection(const fluxMapsTag* m, size_t face, size_t j, const double* mapX, double scale, double* out)
{
    const size_t nsp = m->nsp;
    const double* map = mapOf(m, face);
    if (m->dense) {
        const double* column = map + j * nsp;
        for (size_t k = 0; k < nsp; k++) out[k] = scale * (column[k] - mapX[k]);
        return;
    }
    const double *c = map + nsp, aj = map[j];
    for (size_t k = 0; k < nsp; k++) out[k] = -scale * (c[k] * aj + mapX[k]);
    out[j] += scale * aj;
}

const double* thermalVelocities(const fluxMapsTag* m, size_t face)
{
    return m->thermal[face - 1] ? mapOf(m, face) + m->nsp * m->nsp : nullptr;
}
