#include "model/liquidDiffusion.h"

#include <cmath>
#include <cstdio>

#include "common/messages.h"
#include "model/gasState.h"
#include "model/liquidProperties.h"
#include "model/liquidTransport.h"

namespace {

// Steepness of the clustering in radius: the first cell at the surface is 0.075 / (points - 1)
// of the radius, the cell at the centre 4 / (points - 1), for the diffusion layer under the
// surface (a few per cent of the radius) and a centre that still follows the conduction.
const double clustering = 4.0;

size_t slot(const UserDataTag* data, size_t l, int s) { return (l - 1) * data->nvar + data->kLiquid + s; }

double dimension(const UserDataTag* data) { return data->metric + 1.0; }

// Mass fraction inside the face between points l and l + 1: the control volumes end midway
// between the points' radii (at the uniform density of the start), which centres each point in
// its own volume, down to the sphere around the centre.
double faceEta(const UserDataTag* data, size_t l)
{
    const double d = dimension(data), *eta = data->liquidEta;
    return std::pow(0.5 * (std::pow(eta[l - 1], 1.0 / d) + std::pow(eta[l], 1.0 / d)), d);
}

// Share of the droplet's mass in the control volume of point l.
double volumeShare(const UserDataTag* data, size_t l)
{
    const size_t n = data->liquidPoints;
    const double outer = l == 1 ? 1.0 : faceEta(data, l - 1);
    const double inner = l == n ? 0.0 : faceEta(data, l);
    return outer - inner;
}

// What the rows read of a liquid point: its state and the properties at it.
struct liquidPointTag {
    double T, Y, r, P;
    double x[2];
    double rho, rhoD, k;
};

// The properties of each liquid point as last evaluated on this thread: the rows of a point
// read its neighbours', and the structured Jacobian evaluates the rows again for every column
// it perturbs, most of which leave the liquid as it was.
struct cachedPointTag {
    double T = NAN, Y = NAN, P = NAN, factorD = NAN, factorK = NAN;
    liquidPointTag values;
    double cp = NAN; // NaN until asked for
};
thread_local cachedPointTag cached[liquidPointsLimit];

liquidPointTag pointAt(const UserDataTag* data, const double* y, size_t l)
{
    const double T = liquidPointT(data, y, l), Y = liquidPointY(data, y, l), P = y[(l - 1) * data->nvar + data->kP];
    cachedPointTag& c = cached[l - 1];
    const double factorD = data->liquidDiffusivityFactor, factorK = data->liquidConductivityFactor;
    if (!(c.T == T && c.Y == Y && c.P == P && c.factorD == factorD && c.factorK == factorK)) {
        liquidPointTag p;
        p.T = T;
        p.Y = Y;
        p.P = P;
        const double propane = std::fmin(std::fmax(Y, 0.0), 1.0), w[2] = {propane, 1.0 - propane};
        liquidMoleFractions(w, p.x);
        p.rho = getLiquidRho(p.x, T, P);
        p.rhoD = p.rho * factorD * liquidDiffusivity(p.x, T);
        p.k = factorK * liquidConductivity(p.x, T);
        c = {T, Y, P, factorD, factorK, p, NAN};
    }
    liquidPointTag p = c.values;
    p.r = liquidPointR(data, y, l);
    return p;
}

double heatCapacityAt(size_t l, const liquidPointTag& p)
{
    cachedPointTag& c = cached[l - 1];
    if (std::isnan(c.cp)) c.cp = getLiquidCp(p.x, p.T, p.P);
    return c.cp;
}

// Face between point l (outer) and l + 1 (inner): heat conducted outward and the outward
// propane flux, diffusion plus what crosses the face as the mass coordinate moves with the
// droplet mass of point l.
struct liquidFaceTag {
    double heat, propane;
};

liquidFaceTag faceBetween(const UserDataTag* data, const double* ydot, size_t l,
                          const liquidPointTag& outer, const liquidPointTag& inner)
{
    const double eta = faceEta(data, l);
    const double dr = outer.r - inner.r;
    const double A = calc_area(0.5 * (outer.r + inner.r), &data->metric);
    const double Mdot = ydot[slot(data, l, liquidMSlot)];
    const double heat = 0.5 * (outer.k + inner.k) * A * (inner.T - outer.T) / dr;
    const double diffusion = 0.5 * (outer.rhoD + inner.rhoD) * A * (inner.Y - outer.Y) / dr;
    return {heat, -eta * Mdot * inner.Y + diffusion};
}

// (eta_l Mdot / M) dT/deta, upwind (from the centre, where the mass coordinate comes from).
double carriedByTheCoordinate(const UserDataTag* data, const double* ydot, size_t l, double M,
                              const liquidPointTag& here, const liquidPointTag& inner)
{
    const double* eta = data->liquidEta;
    return eta[l - 1] * ydot[slot(data, l, liquidMSlot)] / M * (here.T - inner.T) / (eta[l - 1] - eta[l]);
}

void identityRows(const UserDataTag* data, const double* y, double* F, size_t l)
{
    for (int s = 0; s < liquidDiffusionSlots; s++) F[slot(data, l, s)] = y[slot(data, l, s)];
}

} // namespace

double liquidPointT(const UserDataTag* data, const double* y, size_t l)
{
    return l == 1 ? y[data->kT] : y[slot(data, l, liquidTSlot)];
}
double liquidPointY(const UserDataTag* data, const double* y, size_t l) { return y[slot(data, l, liquidYSlot)]; }
double liquidPointR(const UserDataTag* data, const double* y, size_t l) { return y[slot(data, l, liquidRSlot)]; }
double liquidDropletMass(const UserDataTag* data, const double* y) { return y[slot(data, 1, liquidMSlot)]; }

double meanLiquidY(const UserDataTag* data, const double* y)
{
    double mean = 0.0;
    for (size_t l = 1; l <= data->liquidPoints; l++) mean += volumeShare(data, l) * liquidPointY(data, y, l);
    return mean;
}

int placeLiquidPoints(UserData data)
{
    const size_t n = data->liquidPoints;
    if (n > data->npts) {
        reportError("liquidPoints: %lu points do not fit the gas grid's %lu: the liquid's points take the slots of "
               "the gas's!\n",
               static_cast<unsigned long>(n), static_cast<unsigned long>(data->npts));
        return -1;
    }
    if (data->quasiSteady || data->dirichletInner) {
        reportError("liquidModel=diffusion resolves a receding droplet: it needs quasiSteady=0 and dirichletInner=0!\n");
        return -1;
    }
    for (size_t l = 1; l <= n; l++) {
        const double u = (l - 1.0) / (n - 1.0);
        const double xi = 1.0 - std::expm1(clustering * u) / std::expm1(clustering);
        data->liquidEta[l - 1] = std::pow(std::fmax(xi, 0.0), dimension(data));
    }
    return 0;
}

void diffusionRows(const UserDataTag* data, const double* y, const double* ydot, double* F, size_t l,
                   const double* evaporation)
{
    const size_t n = data->liquidPoints;
    if (l > n) {
        identityRows(data, y, F, l);
        return;
    }
    const double M = y[slot(data, l, liquidMSlot)], Mdot = ydot[slot(data, l, liquidMSlot)];
    const double share = volumeShare(data, l);
    const liquidPointTag here = pointAt(data, y, l);
    liquidFaceTag innerFace = {0.0, 0.0}, outerFace = {0.0, evaporation ? evaporation[0] : 0.0};
    double carried = 0.0, radius = here.r;
    if (l < n) {
        const liquidPointTag inner = pointAt(data, y, l + 1);
        innerFace = faceBetween(data, ydot, l, here, inner);
        carried = carriedByTheCoordinate(data, ydot, l, M, here, inner);
        const double d = dimension(data), eta = data->liquidEta[l - 1] - data->liquidEta[l];
        const double volume = std::pow(inner.r, d) + d * M * eta * 0.5 * (1.0 / here.rho + 1.0 / inner.rho);
        radius = here.r - std::pow(volume, 1.0 / d);
    }
    if (l > 1) outerFace = faceBetween(data, ydot, l - 1, pointAt(data, y, l - 1), here);

    F[slot(data, l, liquidMSlot)] = l == 1 ? Mdot + y[data->kMdot] : M - y[slot(data, l - 1, liquidMSlot)];
    F[slot(data, l, liquidRSlot)] = radius;
    const double Yrate = ydot[slot(data, l, liquidYSlot)];
    F[slot(data, l, liquidYSlot)] = Yrate + Mdot / M * here.Y - (innerFace.propane - outerFace.propane) / (M * share);
    if (l == 1) {
        F[slot(data, l, liquidTSlot)] = y[slot(data, l, liquidTSlot)] - y[data->kT];
        return;
    }
    const double cp = heatCapacityAt(l, here);
    F[slot(data, l, liquidTSlot)] = ydot[slot(data, l, liquidTSlot)] + carried
                                    - (innerFace.heat - outerFace.heat) / (M * share * cp);
}

liquidSurfaceHeatTag liquidSurfaceHeat(const UserDataTag* data, const double* y, const double* ydot, double c1)
{
    const double M = liquidDropletMass(data, y);
    const liquidPointTag surface = pointAt(data, y, 1), inner = pointAt(data, y, 2);
    const double capacity = M * volumeShare(data, 1) * c1;
    const double inflow = faceBetween(data, ydot, 1, surface, inner).heat
                          - capacity * carriedByTheCoordinate(data, ydot, 1, M, surface, inner);
    return {capacity, inflow};
}

void setUniformLiquid(double* y, const UserDataTag* data)
{
    const double* x = data->dropletComposition;
    double w[2];
    liquidMassFractions(x, w);
    const double T1 = y[data->kT], P1 = y[data->kP], R1 = y[data->kR], d = dimension(data);
    const double M = getLiquidRho(x, T1, P1) * std::pow(R1, d) / d;
    for (size_t l = 1; l <= data->liquidPoints; l++) {
        y[slot(data, l, liquidTSlot)] = T1;
        y[slot(data, l, liquidYSlot)] = w[0];
        y[slot(data, l, liquidRSlot)] = R1 * std::pow(data->liquidEta[l - 1], 1.0 / d);
        y[slot(data, l, liquidMSlot)] = M;
    }
}

void classifyDiffusionSlots(double* id, const UserDataTag* data)
{
    for (size_t l = 1; l <= data->liquidPoints; l++) {
        id[slot(data, l, liquidTSlot)] = l == 1 ? 0.0 : 1.0;
        id[slot(data, l, liquidYSlot)] = 1.0;
        id[slot(data, l, liquidMSlot)] = l == 1 ? 1.0 : 0.0;
    }
    id[data->kR] = 0.0;
}
