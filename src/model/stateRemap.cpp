#include "model/stateRemap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include <gas/IdealGasMix.h>

#include "common/messages.h"
#include "grid/conservativeRemap.h"
#include "grid/solutionTransfer.h"
#include "model/gasState.h"

namespace {

double& entry(double* y, const UserDataTag* data, size_t point, size_t offset)
{
    return y[(point - 1) * data->nvar + offset];
}

void pointEnthalpies(UserData data, const double* y, double* h)
{
    for (size_t p = 1; p <= data->npts; p++) {
        setGas(data, y, p);
        h[p - 1] = data->gas->enthalpy_mass();
    }
}

// The species of the largest content over the cells, counted from 1.
size_t mostAbundantSpecies(const UserDataTag* data, const double* edges, const double* y)
{
    size_t found = 1;
    double largest = -HUGE_VAL;
    for (size_t k = 1; k <= data->nsp; k++) {
        double content = 0.0;
        for (size_t p = 1; p <= data->npts; p++)
            content += (edges[p] - edges[p - 1]) * y[(p - 1) * data->nvar + data->kY + k - 1];
        if (content > largest) {
            largest = content;
            found = k;
        }
    }
    return found;
}

// The columns of the mass fractions are remapped with limiters of their own, so their sum may
// leave 1 by rounding and by the limiters' differences: one species, the most abundant, takes it
// up in every cell (as 1 minus the others, the form of the residual's closure), so that it keeps
// its total as well.
void closeMassFractions(const UserDataTag* data, const double* edges, double* y)
{
    const size_t closing = mostAbundantSpecies(data, edges, y);
    for (size_t p = 2; p <= data->npts; p++) {
        double others = 0.0;
        for (size_t k = 1; k <= data->nsp; k++)
            if (k != closing) others += entry(y, data, p, data->kY + k - 1);
        entry(y, data, p, data->kY + closing - 1) = 1.0 - others;
    }
}

// Newton's method on h(T) = target from the temperature in y; h rises with T (cp > 0).
bool temperatureFromEnthalpy(UserData data, double* y, size_t p, double target)
{
    double& T = entry(y, data, p, data->kT);
    setGas(data, y, p);
    for (int iteration = 0; iteration < 50; iteration++) {
        const double step = (target - data->gas->enthalpy_mass()) / data->gas->cp_mass();
        T = T + step > 0.0 ? T + step : 0.5 * T;
        if (!std::isfinite(T)) return false;
        data->gas->setTemperature(T);
        if (std::fabs(step) <= 1e-13 * T) return true;
    }
    return false;
}

// Radius of point p from point p-1: the trapezoid of rho A over the radius between them equals
// their mass. As a function of the radius that trapezoid is increasing and convex, so Newton's
// method from the bound the area of point p-1 gives converges from above without overshooting.
bool radiusFromMass(const UserDataTag* data, double* y, size_t p, double rhoLeft, double rho, double mass)
{
    const int m = data->metric;
    const double a = entry(y, data, p - 1, data->kR), twice = 2.0 * mass;
    const double q = rhoLeft * calc_area(a, &m), atLeft = q + rho * calc_area(a, &m);
    double R = atLeft > 0.0 ? a + twice / atLeft : a + std::pow(twice / rho, 1.0 / (m + 1.0));
    for (int iteration = 0; iteration < 100; iteration++) {
        const double sum = q + rho * calc_area(R, &m);
        const double step = ((R - a) * sum - twice) / (sum + (R - a) * rho * areaSlope(R, m));
        R -= step;
        if (std::fabs(step) <= 1e-15 * (std::fabs(R) + (R - a))) break;
    }
    entry(y, data, p, data->kR) = R;
    return std::isfinite(R) && R > a;
}

bool radiiFromMass(UserData data, const double* psi, double* y)
{
    std::vector<double> rho(data->npts);
    for (size_t p = 1; p <= data->npts; p++) {
        setGas(data, y, p);
        rho[p - 1] = data->gas->density();
    }
    for (size_t p = 2; p <= data->npts; p++)
        if (!radiusFromMass(data, y, p, rho[p - 2], rho[p - 1], data->gasMass * (psi[p - 1] - psi[p - 2])))
            return false;
    return true;
}

// Temperatures, radii and the closed mass fractions of the remapped table on the cells of edges.
int completeState(UserData data, const double* newPsi, const double* edges, const double* h, double* y)
{
    closeMassFractions(data, edges, y);
    for (size_t p = 2; p <= data->npts; p++) {
        if (!temperatureFromEnthalpy(data, y, p, h[p - 1])) {
            reportError("Remap: no temperature of point %zu has the enthalpy %.10g J/kg!\n", p, h[p - 1]);
            return -1;
        }
    }
    if (!radiiFromMass(data, newPsi, y)) {
        reportError("Remap: the remapped densities give no increasing radii!\n");
        return -1;
    }
    return 0;
}

// The first interior cells over which the surface's budget correction is spread.
const size_t surfaceLayerCells = 10;

// The budget gives the surface point's half cell the point's value, while the gas in it varies
// along the interval to the next point. Remapped as that value, the half cell handed cold,
// vapour-rich gas to the part of it a move gives the new neighbour cell, which flattened the steep
// profiles at the surface (the evaporation rate of a burning droplet dipped by a sixth after every
// move). So the half cell enters the remap with the average of the line to point 2 and that line's
// slope, and the new surface point keeps its value; the difference between the half cell's
// content and its budget, old against new, is taken back over the first interior cells by their
// widths, so that every total stays the budget's.
int remapWithSurfaceHalfCell(const double* e0, const double* e1, size_t n, const double* source, size_t stride,
                             size_t ncol, double* target)
{
    std::vector<double> halfCell(source, source + n * stride);
    for (size_t c = 0; c < ncol; c++) halfCell[c] += 0.25 * (source[stride + c] - source[c]);
    if (remapCellAverages(e0, n, e1, n, halfCell.data(), stride, ncol, target, endCellProfile::firstLinear) != 0)
        return -1;
    const size_t layer = std::min(surfaceLayerCells, n - 2);
    const double layerWidth = e1[layer + 1] - e1[1];
    for (size_t c = 0; c < ncol; c++) {
        const double excess = (target[c] - source[c]) * (e1[1] - e1[0]) - (halfCell[c] - source[c]) * (e0[1] - e0[0]);
        target[c] = source[c];
        for (size_t p = 1; p <= layer; p++) target[p * stride + c] += excess / layerWidth;
    }
    return 0;
}

int remapTables(UserData data, const double* oldPsi, const double* newPsi, const double* y, const double* ydot,
                double* newY, double* newYdot)
{
    // The gas's columns; the liquid's slots after them stay as they are (newY starts as y).
    const size_t n = data->npts, nvar = data->nvar, gas = data->kLiquid;
    std::vector<double> oldEdges(n + 1), newEdges(n + 1), oldH(n), newH(n);
    pointCellEdges(oldPsi, n, oldEdges.data());
    pointCellEdges(newPsi, n, newEdges.data());
    pointEnthalpies(data, y, oldH.data());
    const double* e0 = oldEdges.data();
    const double* e1 = newEdges.data();
    if (remapWithSurfaceHalfCell(e0, e1, n, y, nvar, gas, newY) != 0 ||
        remapCellAverages(e0, n, e1, n, ydot, nvar, gas, newYdot) != 0 ||
        remapWithSurfaceHalfCell(e0, e1, n, oldH.data(), 1, 1, newH.data()) != 0)
        return -1;
    keepFirstCell(e1, ydot, gas, nvar, newYdot);
    return completeState(data, newPsi, e1, newH.data(), newY);
}

// Runs a transfer onto copies of y and ydot and hands them back only when it succeeds; a state
// the gas library rejects fails the transfer.
template <typename Transfer>
int transferAtomically(UserData data, double* y, double* ydot, Transfer transfer)
{
    const size_t size = data->npts * data->nvar;
    std::vector<double> newY(y, y + size), newYdot(ydot, ydot + size);
    try {
        if (transfer(newY.data(), newYdot.data()) != 0) return -1;
    } catch (const std::exception& e) {
        reportError("Remap: the gas library rejects a remapped state: %s\n", e.what());
        return -1;
    }
    std::copy(newY.begin(), newY.end(), y);
    std::copy(newYdot.begin(), newYdot.end(), ydot);
    return 0;
}

} // namespace

int remapState(UserData data, const double* oldPsi, const double* newPsi, double* y, double* ydot)
{
    const size_t n = data->npts;
    if (n < 3) {
        reportError("Remap: at least 3 points needed, got %zu!\n", n);
        return -1;
    }
    // Points out of order can still give increasing cell edges.
    for (size_t p = 1; p < n; p++) {
        if (!(oldPsi[p] > oldPsi[p - 1] && newPsi[p] > newPsi[p - 1])) {
            reportError("Remap: the mass coordinates of the points must strictly increase (point %zu)!\n", p + 1);
            return -1;
        }
    }
    return transferAtomically(data, y, ydot, [&](double* newY, double* newYdot) {
        return remapTables(data, oldPsi, newPsi, y, ydot, newY, newYdot);
    });
}

namespace {

// Radii from the densities for the gas mass that puts the last point at outer: the volume between
// the end points is nearly proportional to the mass, so rescaling the mass by the volume's
// shortfall converges in a few passes. The gas mass stays as it was when no pass gets there.
bool radiiSpanning(UserData data, const double* psi, double outer, double* y)
{
    const double exponent = data->metric + 1.0, inner = y[data->kR], given = data->gasMass;
    auto volume = [&](double R) { return std::pow(R, exponent) - std::pow(inner, exponent); };
    for (int pass = 0; pass < 20; pass++) {
        if (!radiiFromMass(data, psi, y)) break;
        const double last = y[(data->npts - 1) * data->nvar + data->kR];
        if (std::fabs(last - outer) <= 1e-13 * std::fabs(outer)) return true;
        data->gasMass *= volume(outer) / volume(last);
    }
    data->gasMass = given;
    return false;
}

} // namespace

int placeProfile(UserData data, const double* oldPsi, const double* newPsi, double* y, double* ydot)
{
    const double outer = y[(data->npts - 1) * data->nvar + data->kR];
    return transferAtomically(data, y, ydot, [&](double* newY, double* newYdot) {
        if (updateSolution(newY, newYdot, data->nvar, oldPsi, newPsi, data->npts) != 0) return -1;
        if (radiiSpanning(data, newPsi, outer, newY)) return 0;
        reportError("Remap: the densities of the profile give no increasing radii up to its outer radius!\n");
        return -1;
    });
}

void massCoordinatesAt(UserData data, const double* psi, const double* y, const double* radii, size_t n,
                       double* out)
{
    const size_t npts = data->npts;
    const int m = data->metric;
    std::vector<double> q(npts);
    for (size_t p = 1; p <= npts; p++) {
        setGas(data, y, p);
        q[p - 1] = data->gas->density() * calc_area(y[(p - 1) * data->nvar + data->kR], &m);
    }
    auto R = [&](size_t p) { return y[p * data->nvar + data->kR]; };
    size_t i = 1;
    for (size_t j = 1; j + 1 < n; j++) {
        while (i + 1 < npts && R(i) < radii[j]) i++;
        const double t = (radii[j] - R(i - 1)) / (R(i) - R(i - 1));
        const double share = (q[i - 1] * t + 0.5 * (q[i] - q[i - 1]) * t * t) / (0.5 * (q[i - 1] + q[i]));
        out[j] = psi[i - 1] + share * (psi[i] - psi[i - 1]);
    }
    out[0] = psi[0];
    out[n - 1] = psi[npts - 1];
}

int redistributeState(UserData data, double* y, double* ydot)
{
    const size_t n = data->npts;
    std::vector<double> radii(n), psi(n);
    if (redistributedRadii(y, data, radii.data()) != 0) return -1;
    try {
        massCoordinatesAt(data, data->uniformGrid, y, radii.data(), n, psi.data());
    } catch (const std::exception& e) {
        reportError("Remap: the gas library rejects the state: %s\n", e.what());
        return -1;
    }
    if (remapState(data, data->uniformGrid, psi.data(), y, ydot) != 0) return -1;
    std::copy(psi.begin(), psi.end(), data->uniformGrid);
    return 0;
}
