#include "model/analyticColumns.h"

#include <algorithm>
#include <cmath>

#include "grid/surfaceGrid.h"
#include "linalg/blockTridiagonal.h"
#include "model/gasState.h"
#include "model/liquidModel.h"

namespace {

const double Ru = 8314.4621; // J/(kmol K)

bool isOuter(const jacobianWorkTag* w, size_t i) { return i == w->npts; }

interiorTermsTag interiorTerms(const jacobianWorkTag* w, const residualViewTag* r, size_t m)
{
    const UserDataTag* data = r->data;
    const double* invW = data->gas->inverseMolecularWeights().data();
    const size_t nvar = w->nvar, kT = data->kT;
    const double *y = r->y + (m - 1) * nvar, *before = y - nvar, *after = y + nvar;
    const double hm = data->gasMass * (r->psi[m - 1] - r->psi[m - 2]), hp = data->gasMass * (r->psi[m] - r->psi[m - 1]);
    const double hw = hm + hp, hc = 0.5 * hw;
    const double Tm = before[kT], T0 = y[kT], Tp = after[kT];
    const double weights[3] = {-hp / (hm * hw), (hp - hm) / (hp * hm), hm / (hp * hw)};
    const double gradient = weights[0] * Tm + weights[1] * T0 + weights[2] * Tp;
    const pointValuesTag& p = w->base.points[m - 1];
    const faceValuesTag &left = w->base.faces[m - 2], &right = w->base.faces[m - 1];
    double G = 0.0;
    for (size_t k = 0; k < w->nsp; k++) G += p.cpR[k] * invW[k] * (left.flux[k] + right.flux[k]);
    G *= 0.5 * Ru;
    interiorTermsTag t;
    t.perCell = 1.0 / hc;
    t.perWidth = 1.0 / hw;
    t.convection = y[data->kMdot] * t.perWidth;
    t.K = (right.rho * right.area2 * right.lambda * (Tp - T0) / hp - left.rho * left.area2 * left.lambda * (T0 - Tm) / hm)
          / (hc * p.cp);
    t.conductanceLeft = left.rho * left.area2 * left.lambda / hm / (hc * p.cp);
    t.conductanceRight = right.rho * right.area2 * right.lambda / hp / (hc * p.cp);
    std::copy(weights, weights + 3, t.weights);
    t.G = G;
    t.areaOverCp = p.area / p.cp;
    t.perG = p.area * gradient / p.cp;
    t.E = t.perG * G;
    t.overRhoCp = w->F0[(m - 1) * nvar + kT] - r->ydot[(m - 1) * nvar + kT] - t.convection * (Tp - Tm) + t.K - t.E;
    return t;
}

// The change of face f's diffusive fluxes per unit Y_j of its point on side sign (+1 right, -1
// left): through the frozen map (the mole fractions move by Wbar/W_j (e_j - X)) and, with
// thermal diffusion, through the face mass fraction of j.
void fluxDerivatives(const jacobianWorkTag* w, const residualViewTag* r, size_t f, double sign, double moleStep,
                     size_t j, const double* mapX, double* dflux)
{
    const double dr = w->spacing[f - 1];
    fluxMapDirection(&w->fluxMaps, f, j, mapX, sign * moleStep / dr, dflux);
    const double* thermal = thermalVelocities(&w->fluxMaps, f);
    if (!thermal) return;
    const double* left = r->y + (f - 1) * w->nvar;
    const double gradT = (left[w->nvar + r->data->kT] - left[r->data->kT]) / dr;
    dflux[j] += 0.5 * thermal[j] * gradT;
}

// The energy row's change through G for flux changes dflux of one face of point m.
double enthalpyFluxChange(const jacobianWorkTag* w, const residualViewTag* r, size_t m, const interiorTermsTag& t,
                          const double* dflux)
{
    const double* invW = r->data->gas->inverseMolecularWeights().data();
    const double* cpR = w->base.points[m - 1].cpR;
    double dG = 0.0;
    for (size_t k = 0; k < w->nsp; k++) dG += cpR[k] * invW[k] * dflux[k];
    return t.perG * 0.5 * Ru * dG;
}

// The radius row of the points a and b (a the inner) against a change f g of rho A at one of them.
double radiusRowChange(const pointValuesTag& a, const pointValuesTag& b, double f, double g)
{
    const double sum = a.rho * a.area + b.rho * b.area;
    return 2.0 * f * g / (sum * sum);
}

// Adds what a change drho of point i's density makes of its own rows (the production rates over
// rho, the energy row's terms over rho c_p, its radius row) and of the radius row of point i + 1.
void addDensityChange(const jacobianWorkTag* w, const residualViewTag* r, size_t i, const interiorTermsTag& t,
                      double drho, double* own, double* after)
{
    const UserDataTag* data = r->data;
    const pointValuesTag &p = w->base.points[i - 1], &previous = w->base.points[i - 2], &next = w->base.points[i];
    const double* W = data->gas->molecularWeights().data();
    for (size_t k = 0; k < w->nsp; k++) own[data->kY + k] += W[k] * p.omega[k] * drho / (p.rho * p.rho);
    own[data->kT] -= t.overRhoCp * drho / p.rho;
    own[data->kR] += radiusRowChange(previous, p, p.area, drho);
    after[data->kR] += radiusRowChange(p, next, p.area, drho);
}

struct columnBlocksTag {
    double *before, *own, *after;
};

// The column's entries in the blocks of point i - 1, i and i + 1 of J (after nullptr at the outer
// boundary).
columnBlocksTag columnBlocks(const jacobianWorkTag* w, size_t i, size_t c, SUNMatrix J)
{
    const size_t at = c * w->nvar;
    return {SUNBlockTridiagonalMatrix_BlockToFill(J, i - 2, 1) + at, SUNBlockTridiagonalMatrix_BlockToFill(J, i - 1, 0) + at,
            isOuter(w, i) ? nullptr : SUNBlockTridiagonalMatrix_BlockToFill(J, i, -1) + at};
}

bool finiteColumn(const jacobianWorkTag* w, const columnBlocksTag& b)
{
    return allFinite(b.before, w->nvar) && allFinite(b.own, w->nvar) && (!b.after || allFinite(b.after, w->nvar));
}

// The outer boundary's rows against its own column c (not the radius): its differences to the
// point before (with fixed values, their rates), its pressure row (with constant pressure, its
// rate), the closure of the bath gas and, for a density change drho, the radius row.
void outerOwnColumn(const jacobianWorkTag* w, const UserDataTag* data, size_t c, double drho, double cj,
                    double* own)
{
    const size_t N = w->npts, bath = data->kY + data->kBath - 1;
    const double difference = data->dirichletOuter ? cj : 1.0;
    std::fill(own, own + w->nvar, 0.0);
    if (c == data->kT) own[c] = difference;
    if (c >= data->kY && c < data->kY + w->nsp) {
        if (c != bath) own[c] = difference;
        own[bath] = -1.0;
    }
    if (c == data->kP) own[c] = data->constantPressure ? cj : 0.0;
    if (c == data->kMdot) own[c] = 1.0;
    const pointValuesTag &p = w->base.points[N - 1], &previous = w->base.points[N - 2];
    own[data->kR] = radiusRowChange(previous, p, p.area, drho);
}

// The outer boundary's rows against column c of the point before it (not the radius), but for
// the radius row's density term: the differences to it (with fixed values none) and the mass flux.
void outerNeighbourColumn(const jacobianWorkTag* w, const UserDataTag* data, size_t c, double* after)
{
    std::fill(after, after + w->nvar, 0.0);
    const bool species = c >= data->kY && c < data->kY + w->nsp && c != data->kY + data->kBath - 1;
    if (!data->dirichletOuter && (c == data->kT || species)) after[c] = -1.0;
    if (c == data->kMdot) after[c] = -1.0;
}

// Column P of point i: the density follows the pressure; the pressure rows difference it, and the
// energy row holds its rate over rho c_p.
bool pressureColumn(const jacobianWorkTag* w, const residualViewTag* r, size_t i, const interiorTermsTag* terms,
                    double cj, SUNMatrix J)
{
    const UserDataTag* data = r->data;
    const columnBlocksTag b = columnBlocks(w, i, data->kP, J);
    const pointValuesTag& p = w->base.points[i - 1];
    const double drho = p.rho / r->y[(i - 1) * w->nvar + data->kP];
    std::fill(b.before, b.before + w->nvar, 0.0);
    b.before[data->kP] = 1.0;
    if (isOuter(w, i)) {
        outerOwnColumn(w, data, data->kP, drho, cj, b.own);
        return finiteColumn(w, b);
    }
    std::fill(b.after, b.after + w->nvar, 0.0);
    addDensityChange(w, r, i, terms[1], drho, b.own, b.after);
    b.own[data->kY + data->kBath - 1] = 0.0;
    b.own[data->kT] -= cj / (p.rho * p.cp);
    b.own[data->kP] = -1.0;
    return finiteColumn(w, b);
}

// Column Mdot of point i: the convection of its own rows and the mass-flux rows.
bool massFluxColumn(const jacobianWorkTag* w, const residualViewTag* r, size_t i, const interiorTermsTag* terms,
                    SUNMatrix J)
{
    const UserDataTag* data = r->data;
    const columnBlocksTag b = columnBlocks(w, i, data->kMdot, J);
    std::fill(b.before, b.before + w->nvar, 0.0);
    if (isOuter(w, i)) {
        outerOwnColumn(w, data, data->kMdot, 0.0, 0.0, b.own);
        return true; // entries of 0 and 1
    }
    for (double* column : {b.own, b.after}) std::fill(column, column + w->nvar, 0.0);
    const double *before = r->y + (i - 2) * w->nvar, *after = before + 2 * w->nvar;
    const double perWidth = terms[1].perWidth;
    b.own[data->kT] = perWidth * (after[data->kT] - before[data->kT]);
    for (size_t k = 0; k < w->nsp; k++) b.own[data->kY + k] = perWidth * (after[data->kY + k] - before[data->kY + k]);
    b.own[data->kY + data->kBath - 1] = 0.0;
    b.own[data->kMdot] = 1.0;
    b.after[data->kMdot] = -1.0;
    return finiteColumn(w, b);
}

// The change of the thermal diffusion of face f per unit temperature of its point on side sign
// (+1 right, -1 left), in dflux (zero where the face has none); false where it has none.
bool thermalDiffusionChange(const jacobianWorkTag* w, const residualViewTag* r, size_t f, double sign, double* dflux)
{
    const double* thermal = thermalVelocities(&w->fluxMaps, f);
    std::fill(dflux, dflux + w->nsp, 0.0);
    if (!thermal) return false;
    const double perSpacing = sign / w->spacing[f - 1];
    for (size_t k = 0; k < w->nsp; k++) dflux[k] = thermal[k] * faceMassFraction(w, r->data, r->y, f, k) * perSpacing;
    return true;
}

// d area / dR and d area2 / dR of face i+1/2 for the radius of its point on side (-1 left, +1
// right), as faceAreas forms them (the mean radius's area, or the steady conduction's on a
// resolved surface).
void faceAreaChange(const residualViewTag* r, size_t face, int side, double* dArea, double* dArea2)
{
    const double* y = r->y + (face - 1) * r->data->nvar + r->data->kR;
    const double Rl = y[0], Rr = y[r->data->nvar], R = side < 0 ? Rl : Rr, other = side < 0 ? Rr : Rl;
    double area = 0.0, area2 = 0.0;
    faceAreas(r, face, &area, &area2);
    const int metric = r->data->metric;
    *dArea = *dArea2 = 0.0;
    if (metric != 1 && metric != 2) return;
    if (!resolvesSurface(r->data)) {
        *dArea = metric == 1 ? 0.5 : 0.5 * (Rl + Rr);
        *dArea2 = 2.0 * area * *dArea;
        return;
    }
    if (metric == 2) { // Rl Rr, times the mean of the squares
        *dArea = other;
        *dArea2 = other * 0.5 * (Rl * Rl + Rr * Rr) + area * R;
        return;
    }
    // the logarithmic mean L of Rl and Rr (0.5 Rr on the axis), times the mean radius
    if (Rl <= 0.0)
        *dArea = side < 0 ? 0.0 : 0.5;
    else if (Rr == Rl)
        *dArea = 0.5;
    else
        *dArea = (side < 0 ? area / Rl - 1.0 : 1.0 - area / Rr) / std::log(Rr / Rl);
    *dArea2 = *dArea * 0.5 * (Rl + Rr) + area * 0.5;
}

// Column R of point i: the radius moves the areas of the point and of its faces, and the faces'
// spacings, so their gradients: the fluxes (diffusion and thermal diffusion alike) go as one over
// the spacing, the conduction as the faces' area2; and the radius rows difference it.
bool radiusColumn(const jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i,
                  const interiorTermsTag* terms, SUNMatrix J)
{
    const UserDataTag* data = r->data;
    const size_t nsp = w->nsp, kY = data->kY, kT = data->kT, kR = data->kR, bath = kY + data->kBath - 1;
    const bool outer = isOuter(w, i), nextOuter = isOuter(w, i + 1);
    const pointValuesTag &p = w->base.points[i - 1], &previous = w->base.points[i - 2];
    const faceValuesTag& left = w->base.faces[i - 2];
    const double* y = r->y + (i - 1) * w->nvar;
    const columnBlocksTag b = columnBlocks(w, i, kR, J);
    for (double* column : {b.before, b.own, b.after})
        if (column) std::fill(column, column + w->nvar, 0.0);
    const double dA = areaSlope(y[kR], data->metric);
    const double hm = data->gasMass * (r->psi[i - 1] - r->psi[i - 2]);
    b.own[kR] = 1.0 / hm + radiusRowChange(previous, p, p.rho, dA);
    // The left face: its area and, with its spacing R_i - R_i-1, its fluxes.
    double dAreaL = 0.0, dArea2L = 0.0;
    faceAreaChange(r, i - 1, 1, &dAreaL, &dArea2L);
    const double drL = w->spacing[i - 2], fluxL = dAreaL - left.area / drL; // d(j A)/dR per unit j
    const interiorTermsTag& tb = terms[0];
    const double *gBefore = s->enthalpyWeights.data(), *gOwn = gBefore + nsp, *gAfter = gOwn + nsp;
    double beforeG = 0.0, ownG = 0.0, afterG = 0.0;
    for (size_t k = 0; k < nsp; k++) {
        b.before[kY + k] = left.flux[k] * fluxL * tb.perCell;
        beforeG -= gBefore[k] * left.flux[k] / drL;
        ownG -= gOwn[k] * left.flux[k] / drL;
    }
    b.before[bath] = 0.0;
    const double Tm = (y - w->nvar)[kT], T0 = y[kT]; // not y[kT - nvar]: size_t wraps
    b.before[kT] = -tb.conductanceRight * dArea2L / left.area2 * (T0 - Tm) + tb.perG * 0.5 * Ru * beforeG;
    if (outer) {
        if (!data->constantPressure) b.own[data->kP] = 1.0; // R_N - the domain's length
        return finiteColumn(w, b);
    }
    const faceValuesTag& right = w->base.faces[i - 1];
    const pointValuesTag& next = w->base.points[i];
    double dAreaR = 0.0, dArea2R = 0.0;
    faceAreaChange(r, i, -1, &dAreaR, &dArea2R);
    const double drR = w->spacing[i - 1], fluxR = dAreaR + right.area / drR;
    const interiorTermsTag &t = terms[1], &ta = terms[2];
    for (size_t k = 0; k < nsp; k++) {
        b.own[kY + k] = (right.flux[k] * fluxR - left.flux[k] * fluxL) * t.perCell;
        b.after[kY + k] = -right.flux[k] * fluxR * ta.perCell; // zero terms at the outer boundary
        ownG += gOwn[k] * right.flux[k] / drR;
        afterG += gAfter[k] * right.flux[k] / drR;
    }
    b.own[bath] = b.after[bath] = 0.0;
    const double Tp = y[kT + w->nvar];
    const double dK = t.conductanceRight * dArea2R / right.area2 * (Tp - T0)
                      - t.conductanceLeft * dArea2L / left.area2 * (T0 - Tm);
    b.own[kT] = -dK + dA * t.perG / p.area * t.G + t.perG * 0.5 * Ru * ownG;
    const double hp = data->gasMass * (r->psi[i] - r->psi[i - 1]);
    b.after[kR] = -1.0 / hp + radiusRowChange(p, next, p.rho, dA);
    if (!nextOuter) b.after[kT] = ta.conductanceLeft * dArea2R / right.area2 * (Tp - T0) + ta.perG * 0.5 * Ru * afterG;
    return finiteColumn(w, b);
}

// Column T of point i in the rows of its neighbour m = i + side: its convection, conduction and
// enthalpy flux (T_i weighs in m's gradient), and its face toward i's thermal diffusion.
void neighbourTemperatureColumn(const jacobianWorkTag* w, const residualViewTag* r, size_t i, int side,
                                const interiorTermsTag& t, const double* dflux, double* column)
{
    const UserDataTag* data = r->data;
    const size_t m = i + side;
    std::fill(column, column + w->nvar, 0.0);
    column[data->kT] = -side * t.convection - (side < 0 ? t.conductanceRight : t.conductanceLeft)
                       + t.areaOverCp * t.G * t.weights[1 - side];
    if (!dflux) return;
    const faceValuesTag& face = w->base.faces[side < 0 ? m - 1 : m - 2];
    for (size_t k = 0; k < w->nsp; k++) column[data->kY + k] = -side * dflux[k] * face.area * t.perCell;
    column[data->kY + data->kBath - 1] = 0.0;
    column[data->kT] += enthalpyFluxChange(w, r, m, t, dflux);
}

// Column T of point i: at fixed pressure and composition the temperature moves the density
// (-rho/T), c_p, every c_p,k/R and h_k/RT (the heat release: at fixed production rates, whose
// derivatives the chemistry adds), the conduction, the enthalpy flux and thermal diffusion.
bool temperatureColumn(const jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i,
                       const interiorTermsTag* terms, double cj, SUNMatrix J)
{
    const UserDataTag* data = r->data;
    const size_t nsp = w->nsp, kT = data->kT;
    const pointValuesTag& p = w->base.points[i - 1];
    const double T = r->y[(i - 1) * w->nvar + kT];
    double *dleft = s->leftFlux.data(), *dright = s->rightFlux.data();
    const bool thermalLeft = thermalDiffusionChange(w, r, i - 1, 1.0, dleft);
    const columnBlocksTag b = columnBlocks(w, i, kT, J);
    if (isOuter(w, i)) {
        neighbourTemperatureColumn(w, r, i, -1, terms[0], thermalLeft ? dleft : nullptr, b.before);
        outerOwnColumn(w, data, kT, -p.rho / T, cj, b.own);
        return finiteColumn(w, b);
    }
    const faceValuesTag &left = w->base.faces[i - 2], &right = w->base.faces[i - 1];
    const double* Y = r->y + (i - 1) * w->nvar + data->kY;
    const double* invW = data->gas->inverseMolecularWeights().data();
    double* dcpR = s->dcpR.data();
    setGasState(s->gas, data, r->y, i);
    s->gas->getCp_R_derivative(dcpR);
    double dcp = 0.0, dG = 0.0, heat = 0.0;
    for (size_t k = 0; k < nsp; k++) {
        dcp += Y[k] * invW[k] * dcpR[k];
        dG += dcpR[k] * invW[k] * (left.flux[k] + right.flux[k]);
        heat += p.omega[k] * p.cpR[k]; // d(T sum_k omega_k h_k/RT)/dT
    }
    dcp *= Ru;
    const bool thermal = thermalDiffusionChange(w, r, i, -1.0, dright) || thermalLeft;
    const interiorTermsTag& t = terms[1];
    b.own[kT] += cj + t.conductanceLeft + t.conductanceRight + (t.K - t.E - t.overRhoCp) * dcp / p.cp
                + t.perG * 0.5 * Ru * dG + t.areaOverCp * t.G * t.weights[1] + Ru * heat / (p.rho * p.cp);
    if (thermal) {
        for (size_t k = 0; k < nsp; k++) b.own[data->kY + k] += (dright[k] * right.area - dleft[k] * left.area) * t.perCell;
        b.own[kT] += enthalpyFluxChange(w, r, i, t, dleft) + enthalpyFluxChange(w, r, i, t, dright);
    }
    neighbourTemperatureColumn(w, r, i, -1, terms[0], thermal ? dleft : nullptr, b.before);
    if (isOuter(w, i + 1))
        outerNeighbourColumn(w, data, kT, b.after);
    else
        neighbourTemperatureColumn(w, r, i, 1, terms[2], thermal ? dright : nullptr, b.after);
    addDensityChange(w, r, i, t, -p.rho / T, b.own, b.after);
    b.own[data->kY + data->kBath - 1] = 0.0;
    return finiteColumn(w, b);
}

// Entries of a column outside the species rows that no term of the column reaches: zero.
void clearOtherRows(const UserDataTag* data, size_t nvar, double* column)
{
    column[data->kR] = column[data->kT] = 0.0;
    std::fill(column + data->kP, column + nvar, 0.0);
}

// What every species column of point i reads of the point and its neighbours: the weights
// c_p,k/R / W_k of the enthalpy fluxes of points i - 1, i and i + 1 (nsp each; zero at the outer
// boundary, which has no energy equation of that form), and the mass production rates
// W_k omega_k of point i.
void prepareSpeciesColumns(const jacobianWorkTag* w, threadScratchTag* s, size_t i)
{
    const size_t nsp = w->nsp;
    const double* invW = s->gas->inverseMolecularWeights().data();
    const double* W = s->gas->molecularWeights().data();
    for (int side = -1; side <= 1; side++) {
        double* g = s->enthalpyWeights.data() + (side + 1) * nsp;
        if (i + side >= w->npts) {
            std::fill(g, g + nsp, 0.0);
            continue;
        }
        const double* cpR = w->base.points[i - 1 + side].cpR;
        for (size_t k = 0; k < nsp; k++) g[k] = cpR[k] * invW[k];
    }
    const double* omega = w->base.points[i - 1].omega;
    for (size_t k = 0; k < nsp; k++) s->massRates[k] = isOuter(w, i) ? 0.0 : W[k] * omega[k];
}

// Column Y_j of the outer boundary i: its own rows, and those of the point before it, whose face
// toward i changes by dleft and whose convection carries Y_j of i.
bool outerSpeciesColumn(const jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i,
                        const interiorTermsTag& tb, size_t j, double cj, SUNMatrix J)
{
    const UserDataTag* data = r->data;
    const size_t nsp = w->nsp, kY = data->kY;
    const pointValuesTag& p = w->base.points[i - 1];
    const double Wj = data->gas->molecularWeights()[j];
    double* dleft = s->leftFlux.data();
    fluxDerivatives(w, r, i - 1, 1.0, p.Wbar / Wj, j, s->leftMapX.data(), dleft);
    const columnBlocksTag b = columnBlocks(w, i, kY + j, J);
    const double beforeLeft = w->base.faces[i - 2].area * tb.perCell;
    const double* gBefore = s->enthalpyWeights.data();
    double* before = b.before + kY;
    double sumBefore = 0.0;
#pragma omp simd reduction(+ : sumBefore)
    for (size_t k = 0; k < nsp; k++) {
        before[k] = dleft[k] * beforeLeft;
        sumBefore += gBefore[k] * dleft[k];
    }
    clearOtherRows(data, w->nvar, b.before);
    b.before[kY + j] += tb.convection;
    b.before[kY + data->kBath - 1] = 0.0;
    b.before[data->kT] = tb.perG * 0.5 * Ru * sumBefore;
    outerOwnColumn(w, data, kY + j, -p.rho * p.Wbar / Wj, cj, b.own);
    return finiteColumn(w, b);
}

// Column Y_j of point i in the three blocks it enters, in one pass over the species: its own
// rows (the faces' fluxes, the production rates over the density), those of its neighbours (the
// face toward i), and the three energy rows' enthalpy fluxes; then the convection, the energy
// rows' c_p and density terms and the radius rows. False when an entry is not finite.
bool speciesColumn(const jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i,
                   const interiorTermsTag* terms, size_t j, double cj, SUNMatrix J)
{
    if (isOuter(w, i)) return outerSpeciesColumn(w, s, r, i, terms[0], j, cj, J);
    const UserDataTag* data = r->data;
    const size_t nsp = w->nsp, kY = data->kY, bath = kY + data->kBath - 1;
    const pointValuesTag &p = w->base.points[i - 1], &previous = w->base.points[i - 2], &next = w->base.points[i];
    const faceValuesTag &left = w->base.faces[i - 2], &right = w->base.faces[i - 1];
    const bool nextOuter = isOuter(w, i + 1); // terms[2] zero
    const interiorTermsTag &tb = terms[0], &t = terms[1], &ta = terms[2];
    const double Wj = data->gas->molecularWeights()[j];
    const double moleStep = p.Wbar / Wj, drho = -p.rho * p.Wbar / Wj, dcp = Ru * p.cpR[j] / Wj;
    double *dleft = s->leftFlux.data(), *dright = s->rightFlux.data();
    fluxDerivatives(w, r, i - 1, 1.0, moleStep, j, s->leftMapX.data(), dleft);
    fluxDerivatives(w, r, i, -1.0, moleStep, j, s->rightMapX.data(), dright);
    const columnBlocksTag b = columnBlocks(w, i, kY + j, J);
    const double ownLeft = left.area * t.perCell, ownRight = right.area * t.perCell;
    const double beforeLeft = left.area * tb.perCell, afterRight = right.area * ta.perCell;
    const double perDensity = drho / (p.rho * p.rho);
    const double *gBefore = s->enthalpyWeights.data(), *gOwn = gBefore + nsp, *gAfter = gOwn + nsp;
    const double* massRates = s->massRates.data();
    double *own = b.own + kY, *before = b.before + kY, *after = b.after + kY;
    double sumOwn = 0.0, sumBefore = 0.0, sumAfter = 0.0, zeroUnlessInfinite = 0.0;
    // The sums in any order: so the loop runs in vector registers.
#pragma omp simd reduction(+ : sumOwn, sumBefore, sumAfter, zeroUnlessInfinite)
    for (size_t k = 0; k < nsp; k++) {
        own[k] += dright[k] * ownRight - dleft[k] * ownLeft + massRates[k] * perDensity;
        before[k] = dleft[k] * beforeLeft;
        after[k] = -dright[k] * afterRight;
        sumOwn += gOwn[k] * (dleft[k] + dright[k]);
        sumBefore += gBefore[k] * dleft[k];
        sumAfter += gAfter[k] * dright[k];
        zeroUnlessInfinite += 0.0 * (own[k] + before[k] + after[k]);
    }
    for (double* column : {b.before, b.after}) clearOtherRows(data, w->nvar, column);
    b.own[kY + j] += cj;
    b.before[kY + j] += tb.convection;
    b.after[kY + j] -= ta.convection;
    b.own[bath] = -1.0;
    b.before[bath] = b.after[bath] = 0.0;
    const double perG = 0.5 * Ru;
    b.own[data->kT] += (t.K - t.E - t.overRhoCp) * dcp / p.cp + t.perG * perG * sumOwn - t.overRhoCp * drho / p.rho;
    b.before[data->kT] = tb.perG * perG * sumBefore;
    b.after[data->kT] = ta.perG * perG * sumAfter;
    b.own[data->kR] += radiusRowChange(previous, p, p.area, drho);
    if (nextOuter) outerNeighbourColumn(w, data, kY + j, b.after);
    b.after[data->kR] = radiusRowChange(p, next, p.area, drho);
    zeroUnlessInfinite += 0.0 * (b.own[data->kT] + b.before[data->kT] + b.after[data->kT] + b.own[data->kR]
                                 + b.after[data->kR]);
    return zeroUnlessInfinite == 0.0;
}

// A resolved liquid's point i, where there is one, is at the gas pressure of point i.
bool liquidReadsPressure(const UserDataTag* data, size_t i) { return resolvesLiquid(data) && i <= data->liquidPoints; }

} // namespace

bool analyticColumns(const jacobianWorkTag* w, size_t i) { return !w->quotientsOnly && i >= 3; }

bool hasAnalyticColumn(const UserDataTag* data, size_t i, size_t c)
{
    return c <= data->kMdot && !(c == data->kP && liquidReadsPressure(data, i));
}

void prepareAnalyticColumns(const jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i,
                            interiorTermsTag* terms)
{
    for (int side = -1; side <= 1; side++)
        terms[side + 1] = i + side < w->npts ? interiorTerms(w, r, i + side) : interiorTermsTag{};
    prepareSpeciesColumns(w, s, i);
}

bool analyticColumn(const jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i, size_t c,
                    const interiorTermsTag* terms, double cj, SUNMatrix J)
{
    const UserDataTag* data = r->data;
    if (c >= data->kY && c < data->kY + w->nsp) return speciesColumn(w, s, r, i, terms, c - data->kY, cj, J);
    if (c == data->kT) return temperatureColumn(w, s, r, i, terms, cj, J);
    if (c == data->kR) return radiusColumn(w, s, r, i, terms, J);
    if (c == data->kP) return pressureColumn(w, r, i, terms, cj, J);
    return massFluxColumn(w, r, i, terms, J);
}
