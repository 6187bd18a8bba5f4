#include "grid/surfaceGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "grid/gridRoutines.h"

namespace {

// Distance from the surface, in droplet radii, out to which the radial spacing of the surface
// points stays about even; beyond it the spacing grows in proportion to the distance.
const double surfaceScale = 0.1;

} // namespace

bool resolvesSurface(const UserDataTag* data)
{
    return data->problemType >= 2 && !data->dropletLaws && data->surfaceRefinement > 0;
}

size_t surfacePoints(const UserDataTag* data, size_t basePts)
{
    if (!resolvesSurface(data) || !data->adaptiveGrid || basePts > static_cast<size_t>(INT_MAX)) return 0;
    return static_cast<size_t>(std::lround(data->surfaceRefinement * static_cast<double>(basePts)));
}

void steadyConductionFace(double Rl, double Rr, int metric, double* area, double* area2)
{
    switch (metric) {
    case 1:
        // On the axis the logarithmic mean vanishes; no steady profile exists there.
        *area = Rl <= 0 ? 0.5 * Rr : Rr == Rl ? Rl : (Rr - Rl) / std::log1p((Rr - Rl) / Rl);
        *area2 = *area * 0.5 * (Rl + Rr);
        return;
    case 2:
        *area = Rl * Rr;
        *area2 = *area * 0.5 * (Rl * Rl + Rr * Rr);
        return;
    default:
        *area = 1;
        *area2 = 1;
    }
}

bool buildRadiusMap(const double* psi, const double* y, size_t kR, size_t nvar, size_t n, int metric,
                    radiusMapTag* map)
{
    map->exponent = metric + 1.0;
    map->psi.assign(psi, psi + n);
    map->volume.resize(n);
    for (size_t p = 0; p < n; ++p) {
        const double R = y[kR + p * nvar];
        if (!(p == 0 ? R > 0 : R > y[kR + (p - 1) * nvar]) || !std::isfinite(R)) return false;
        map->volume[p] = std::pow(R, map->exponent);
    }
    map->inner = y[kR];
    map->scale = surfaceScale * map->inner;
    map->logRange = std::log1p((y[kR + (n - 1) * nvar] - map->inner) / map->scale);
    return n >= 2;
}

double surfaceShare(double x, const void* radiusMap)
{
    const radiusMapTag* map = static_cast<const radiusMapTag*>(radiusMap);
    const std::vector<double>& psi = map->psi;
    const size_t upper = std::clamp<size_t>(std::upper_bound(psi.begin(), psi.end(), x) - psi.begin(), 1, psi.size() - 1);
    const double w = (x - psi[upper - 1]) / (psi[upper] - psi[upper - 1]);
    const double volume = map->volume[upper - 1] + w * (map->volume[upper] - map->volume[upper - 1]);
    const double R = std::pow(volume, 1.0 / map->exponent);
    const double share = std::log1p((R - map->inner) / map->scale) / map->logRange;
    return std::clamp(share, 0.0, 1.0);
}
