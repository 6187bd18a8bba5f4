#include "model/residue.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <omp.h>

#include "gas/IdealGasMix.h"
#include "grid/gridRoutines.h"
#include "grid/surfaceGrid.h"
#include "model/gasState.h"
#include "model/liquidDiffusion.h"
#include "model/liquidModel.h"
#include "model/liquidProperties.h"
#include "model/radiation.h"
#include "problem/UserData.h"

namespace {

const double Ru = 8314.4621; // J/(kmol K)

// Liquid side of the surface balance: the evaporating species with their partial vapour
// pressures, and the liquid properties at the surface state.
struct surfaceLiquidTag {
    size_t count;
    size_t species[2];  // species numbers
    int component[2];   // 0 propane, 1 n-heptane
    double pressure[2]; // Pa
    double latent[2];   // latent heat of each at the surface temperature [J/kg]
    double rhol, cl;
    double drholdT; // thermal expansion of the liquid [kg/(m^3 K)]
    double Tcap;    // above it the droplet temperature is frozen (boiling)
};

bool evaporates(const surfaceLiquidTag* s, size_t k)
{
    for (size_t c = 0; c < s->count; c++)
        if (s->species[c] == k) return true;
    return false;
}

typedef residualViewTag residualTag;

// Entry k of point i (counted from 1); species k counted from 1.
size_t at(const residualTag* r, size_t i, size_t k) { return (i - 1) * r->data->nvar + k; }
size_t atY(const residualTag* r, size_t i, size_t k) { return at(r, i, r->data->kY + k - 1); }
double Y(const residualTag* r, size_t i, size_t k) { return r->y[atY(r, i, k)]; }
double R(const residualTag* r, size_t i) { return r->y[at(r, i, r->data->kR)]; }
double T(const residualTag* r, size_t i) { return r->y[at(r, i, r->data->kT)]; }
double P(const residualTag* r, size_t i) { return r->y[at(r, i, r->data->kP)]; }
double M(const residualTag* r, size_t i) { return r->y[at(r, i, r->data->kMdot)]; }
double rate(const residualTag* r, size_t i, size_t k) { return r->ydot[at(r, i, k)]; }
double area(const residualTag* r, double radius) { return calc_area(radius, &r->data->metric); }
double spacing(const residualTag* r, size_t i, size_t j)
{
    return r->data->gasMass * (r->psi[j - 1] - r->psi[i - 1]);
}

double othersSum(const residualTag* r, size_t i)
{
    double s = 0.0;
    for (size_t k = 1; k <= r->data->nsp; k++)
        if (k != r->data->kBath) s += Y(r, i, k);
    return s;
}

// Closure of the bath gas: 1 - (sum of the others) - Y_bath.
void bathClosure(const residualTag* r, size_t i, double othersSum)
{
    r->F[atY(r, i, r->data->kBath)] = 1.0 - othersSum - Y(r, i, r->data->kBath);
}

// The propane / n-heptane liquid of the property library, of composition x at the surface.
// False when a property cannot be evaluated at the surface state.
bool twoComponentLiquid(UserData data, const double* x, double T1, double P1, surfaceLiquidTag* s)
{
    s->cl = getLiquidCp(x, T1, P1);
    s->rhol = getLiquidRho(x, T1, P1);
    const double dT = 0.01; // K: well above the solver's round-off, well below curvature
    s->drholdT = (getLiquidRho(x, T1 + dT, P1) - getLiquidRho(x, T1 - dT, P1)) / (2.0 * dT);
    s->Tcap = data->dirichletInner ? 0.0 : liquidBubblePoint(data, x, P1);
    // A component of zero fraction need not be a species of the mechanism (kDrop 0): it has
    // no vapour and no surface row of its own.
    s->count = 0;
    double latent[2];
    getLatentHeats(x, T1, P1, latent);
    for (int c = 0; c < 2; c++) {
        if (data->kDrop[c] == 0) continue;
        s->component[s->count] = c;
        s->species[s->count] = data->kDrop[c];
        s->latent[s->count] = latent[c];
        s->pressure[s->count++] = getVapourPressure(x, c, T1);
    }
    return !(std::isnan(s->cl) || std::isnan(s->rhol) || std::isnan(s->drholdT)
             || std::isnan(s->Tcap) || std::isnan(s->latent[0]) || (s->count == 2 && std::isnan(s->latent[1])));
}

// The fixed laws of the record; the droplet temperature is never frozen.
bool oneComponentLiquid(UserData data, double T1, surfaceLiquidTag* s)
{
    const dropletLawsTag* laws = data->dropletLaws;
    s->cl = laws->heatCapacity(T1);
    s->latent[0] = laws->heatOfVaporisation(T1);
    s->rhol = laws->density;
    s->drholdT = 0.0;
    s->Tcap = HUGE_VAL;
    s->count = 1;
    s->component[0] = 0;
    s->species[0] = data->kDrop[0];
    s->pressure[0] = laws->vapourPressure(T1);
    return !(std::isnan(s->cl) || std::isnan(s->latent[0]) || std::isnan(s->pressure[0]));
}

// Each component's flux out of the surface, Y_k M1 + j_k A, by component (zero for one with no
// vapour).
void evaporationFluxes(const residualTag* r, const surfaceLiquidTag* s, const faceValuesTag* face, double* flux)
{
    flux[0] = flux[1] = 0.0;
    for (size_t c = 0; c < s->count; c++)
        flux[s->component[c]] = Y(r, 1, s->species[c]) * M(r, 1) + face->flux[s->species[c] - 1] * face->area;
}

// The liquid's latent heat: its components' by their mass fractions (one component's own).
double meanLatentHeat(const surfaceLiquidTag* s, const double* x)
{
    if (s->count == 1) return s->latent[0];
    double w[2];
    liquidMassFractions(x, w);
    return w[s->component[0]] * s->latent[0] + w[s->component[1]] * s->latent[1];
}

// Heat the evaporation takes from the surface: each component's flux with its own latent heat;
// a single component's flux is M1 itself.
double evaporationHeat(const residualTag* r, const surfaceLiquidTag* s, const double* flux)
{
    if (s->count == 1) return M(r, 1) * s->latent[0];
    double heat = 0.0;
    for (size_t c = 0; c < s->count; c++) heat += flux[s->component[c]] * s->latent[c];
    return heat;
}

// dT/dt of the surface: the heat the gas conducts in, less the evaporation's, over the droplet's
// heat capacity, or, on a liquid grid, with the liquid's conduction, over the surface cell's.
double surfaceHeating(const residualTag* r, const surfaceLiquidTag* s, const faceValuesTag* face,
                      const double* flux, double md)
{
    const double net = face->lambda * face->area * (T(r, 2) - T(r, 1)) / (R(r, 2) - R(r, 1)) - evaporationHeat(r, s, flux);
    if (!resolvesLiquid(r->data)) return net / (md * s->cl);
    const liquidSurfaceHeatTag liquid = liquidSurfaceHeat(r->data, r->y, r->ydot, s->cl);
    return (net + liquid.inflow) / liquid.capacity;
}

// Point 1, from its own values and its right face.
bool dropletSurface(const residualTag* r, const pointValuesTag* p, const faceValuesTag* face)
{
    UserData data = r->data;
    double* F = r->F;
    double T1 = T(r, 1), P1 = P(r, 1), M1 = M(r, 1);
    surfaceLiquidTag liquid;
    double x[2];
    surfaceLiquidComposition(data, r->y, x);
    if (!(data->dropletLaws ? oneComponentLiquid(data, T1, &liquid) : twoComponentLiquid(data, x, T1, P1, &liquid)))
        return false;
    // Raoult's law gives the vapour mole fractions of the surface gas itself.
    double Wbar = p->Wbar;
    // Droplet mass per unit area factor: rho_l R^(m+1)/(m+1) for metric m (slab, cylinder, sphere).
    double dimension = data->metric + 1.0;
    const bool carried = carriesLiquidMasses(data);
    double md = carried ? carriedLiquidMass(data, r->y) : liquid.rhol * R(r, 1) * area(r, R(r, 1)) / dimension;
    double A1 = p->area;
    const double* j = face->flux;

    // The receding surface keeps the droplet mass equal to what has not evaporated, also while
    // the liquid expands as it heats.
    double Rdot1 = rate(r, 1, data->kR);
    double expansion = R(r, 1) * liquid.drholdT * rate(r, 1, data->kT) / (dimension * liquid.rhol);
    // A droplet carrying its component masses has the radius of their sum at its density.
    if (data->quasiSteady)
        F[at(r, 1, data->kR)] = Rdot1;
    else if (resolvesLiquid(data))
        F[at(r, 1, data->kR)] = R(r, 1) - liquidPointR(data, r->y, 1);
    else
        F[at(r, 1, data->kR)] = carried ? R(r, 1) - radiusOfLiquid(data, md, liquid.rhol)
                                        : Rdot1 + M1 / (liquid.rhol * A1) + expansion;

    const size_t* d = liquid.species;
    // Sums start from -0.0, the exact identity of addition, so that they equal the plain sums.
    double jDrop = -0.0, notDrop = 1.0, S1 = -0.0;
    for (size_t c = 0; c < liquid.count; c++) {
        F[atY(r, 1, d[c])] = Y(r, 1, d[c]) - liquid.pressure[c] * data->gas->molecularWeight(d[c] - 1) / (Wbar * P1);
        jDrop += j[d[c] - 1];
        notDrop -= Y(r, 1, d[c]);
        S1 += Y(r, 1, d[c]);
    }

    double stefan = jDrop * face->area / notDrop;
    F[at(r, 1, data->kMdot)] = M1 - stefan;

    for (size_t k = 1; k <= data->nsp; k++) {
        if (k == data->kBath || evaporates(&liquid, k)) continue;
        F[atY(r, 1, k)] = j[k - 1] * face->area + Y(r, 1, k) * M1;
        S1 += Y(r, 1, k);
    }
    bathClosure(r, 1, S1);

    double flux[2];
    evaporationFluxes(r, &liquid, face, flux);
    liquidRows(data, r->y, r->ydot, F, 1, flux);

    double Tdot1 = rate(r, 1, data->kT);
    double& FT1 = F[at(r, 1, data->kT)];
    if (!data->dirichletInner) {
        if (liquid.Tcap < T1)
            FT1 = Tdot1;
        else
            FT1 = Tdot1 - surfaceHeating(r, &liquid, face, flux, md);
    } else {
        FT1 = face->rho * face->lambda * face->area2 * (T(r, 2) - T1) / spacing(r, 1, 2) / meanLatentHeat(&liquid, x)
              - stefan;
    }
    F[at(r, 1, data->kP)] = P(r, 2) - P1;
    return true;
}

// Interior point i, from the values of point i-1, its own and those of both its faces.
void interiorPoint(const residualTag* r, size_t i, const pointValuesTag* prev, const pointValuesTag* p,
                   const faceValuesTag* left, const faceValuesTag* face)
{
    UserData data = r->data;
    double* F = r->F;
    double hm = spacing(r, i - 1, i), hp = spacing(r, i, i + 1);
    double hc = 0.5 * spacing(r, i - 1, i + 1), hw = spacing(r, i - 1, i + 1);
    double cm = -hp / (hm * hw), c0 = (hp - hm) / (hp * hm), cp = hm / (hp * hw);

    const double* W = data->gas->molecularWeights().data();
    const double* invW = data->gas->inverseMolecularWeights().data();
    double rho = p->rho, cpMix = p->cp, A = p->area;
    const double* jL = left->flux;
    const double* jR = face->flux;

    F[at(r, i, data->kMdot)] = M(r, i) - M(r, i - 1);
    F[at(r, i, data->kR)] = (R(r, i) - R(r, i - 1)) / hm - 2.0 / (prev->rho * prev->area + rho * A);

    double G = 0.0;
    for (size_t k = 0; k < data->nsp; k++) G += p->cpR[k] * invW[k] * (jL[k] + jR[k]);
    G *= 0.5 * Ru;
    double H = p->heatRelease * (Ru * T(r, i));
    double K = (face->rho * face->area2 * face->lambda * (T(r, i + 1) - T(r, i)) / hp
                - left->rho * left->area2 * left->lambda * (T(r, i) - T(r, i - 1)) / hm)
               / (hc * cpMix);
    double E = A * G * (cm * T(r, i - 1) + c0 * T(r, i) + cp * T(r, i + 1)) / cpMix;
    double t = r->t, Ri = R(r, i);
    double Q = Qdot(&t, &Ri, &data->ignTime, &data->kernelSize, &data->QDot);
    // Convection through the points as the difference of the face values (the means of the
    // neighbours) over the cell: it telescopes over the cells, so species, elements and energy
    // are conserved on a stretched grid, which a one-sided difference over hm is not.
    double convection = M(r, i) / hw;
    F[at(r, i, data->kT)] = rate(r, i, data->kT) - rate(r, i, data->kP) / (rho * cpMix)
                            + convection * (T(r, i + 1) - T(r, i - 1)) - K + E
                            + (H - Q + p->radiativeLoss) / (rho * cpMix);

    // Every species row, the bath gas's too (its closure replaces it): one loop without a branch.
    const double perCell = 1.0 / hc, perDensity = 1.0 / rho, areaR = face->area, areaL = left->area;
    const double* __restrict next = r->y + atY(r, i + 1, 1);
    const double* __restrict before = r->y + atY(r, i - 1, 1);
    const double* __restrict rates = r->ydot + atY(r, i, 1);
    const double* __restrict omega = p->omega;
    double* __restrict Fy = F + atY(r, i, 1);
    for (size_t k = 0; k < data->nsp; k++)
        Fy[k] = rates[k] + convection * (next[k] - before[k]) + (jR[k] * areaR - jL[k] * areaL) * perCell
                - W[k] * omega[k] * perDensity;
    bathClosure(r, i, p->othersSum);
    F[at(r, i, data->kP)] = P(r, i + 1) - P(r, i);
}

// Point N, after the last interior point (or point 1 when N = 2).
void outerBoundary(const residualTag* r, const pointValuesTag* prev, const pointValuesTag* p)
{
    UserData data = r->data;
    double* F = r->F;
    size_t N = data->npts;
    F[at(r, N, data->kR)] = (R(r, N) - R(r, N - 1)) / spacing(r, N - 1, N) - 2.0 / (prev->rho * prev->area + p->rho * p->area);
    bool fixed = data->dirichletOuter != 0;
    F[at(r, N, data->kT)] = fixed ? rate(r, N, data->kT) : T(r, N) - T(r, N - 1);
    for (size_t k = 1; k <= data->nsp; k++) {
        if (k == data->kBath) continue;
        F[atY(r, N, k)] = fixed ? r->ydot[atY(r, N, k)] : Y(r, N, k) - Y(r, N - 1, k);
    }
    bathClosure(r, N, p->othersSum);
    F[at(r, N, data->kP)] = data->constantPressure ? rate(r, N, data->kP) - data->dPdt
                                                   : R(r, N) - data->domainLength;
    F[at(r, N, data->kMdot)] = M(r, N) - M(r, N - 1);
}

// Sets the failure flag shared by the threads.
void fail(bool* ok)
{
#pragma omp atomic write
    *ok = false;
}

// The passes of a residual: the values of every point, of every face, then the rows; each
// pass split over the threads, each thread evaluating in gas objects of its own.
bool evaluateResidual(const residualTag* r, residualValuesTag* v)
{
    UserData data = r->data;
    const long N = static_cast<long>(data->npts);
    const int threads = std::max(1, data->nThreads);
    bool ok = true;
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const int t = omp_get_thread_num();
        gas::IdealGasMix* gas = gasOfThread(data, t);
        gas::Transport* trans = transportOfThread(data, t);
        auto guarded = [&](auto step) {
            try {
                if (!step()) fail(&ok);
            } catch (const std::exception&) {
                fail(&ok); // a state the property libraries reject
            }
        };
#pragma omp for schedule(static)
        for (long i = 1; i <= N; i++)
            guarded([&] {
                evaluatePoint(gas, r, i, true, &v->points[i - 1]);
                return true;
            });
#pragma omp for schedule(static)
        for (long i = 1; i < N; i++)
            guarded([&] {
                evaluateFace(gas, trans, r, i, &v->points[i - 1], &v->points[i], &v->faces[i - 1]);
                return true;
            });
#pragma omp for schedule(static)
        for (long i = 1; i <= N; i++)
            guarded([&] {
                const pointValuesTag* previous = i > 1 ? &v->points[i - 2] : nullptr;
                const faceValuesTag* left = i > 1 ? &v->faces[i - 2] : nullptr;
                const faceValuesTag* right = i < N ? &v->faces[i - 1] : nullptr;
                return pointRows(r, i, previous, &v->points[i - 1], left, right);
            });
    }
    return ok;
}

} // namespace

bool allFinite(const double* a, size_t n)
{
    // 0 * a is zero for every finite a and NaN otherwise. Four sums side by side, each in its
    // own order, run in vector registers; a single sum, whose order is fixed, would not.
    double zeroUnlessInfinite[4] = {0.0, 0.0, 0.0, 0.0};
    size_t k = 0;
    for (; k + 4 <= n; k += 4)
        for (int lane = 0; lane < 4; lane++) zeroUnlessInfinite[lane] += 0.0 * a[k + lane];
    for (; k < n; k++) zeroUnlessInfinite[0] += 0.0 * a[k];
    return zeroUnlessInfinite[0] + zeroUnlessInfinite[1] + zeroUnlessInfinite[2] + zeroUnlessInfinite[3] == 0.0;
}

residualViewTag residualView(UserData data, double t, const double* y, const double* ydot, double* F)
{
    return {data, t, y, ydot, F, data->adaptiveGrid ? data->grid->x : data->uniformGrid};
}

void sizeResidualValues(residualValuesTag* v, size_t npts, size_t nsp)
{
    if (v->points.size() == npts && v->storage.size() == (5 * npts - 1) * nsp) return;
    v->points.assign(npts, pointValuesTag{});
    v->faces.assign(npts - 1, faceValuesTag{});
    v->storage.assign((5 * npts - 1) * nsp, 0.0);
    double* s = v->storage.data();
    for (pointValuesTag& p : v->points) {
        p.X = s;
        p.cpR = s + nsp;
        p.hRT = s + 2 * nsp;
        p.omega = s + 3 * nsp;
        s += 4 * nsp;
    }
    for (faceValuesTag& f : v->faces) {
        f.flux = s;
        s += nsp;
    }
}

void evaluatePoint(gas::IdealGasMix* gas, const residualViewTag* r, size_t i, bool chemistry, pointValuesTag* p)
{
    setGasState(gas, r->data, r->y, i);
    p->rho = gas->density();
    p->Wbar = gas->meanMolecularWeight();
    gas->getMoleFractions(p->X);
    p->area = area(r, R(r, i));
    p->othersSum = othersSum(r, i);
    if (i == 1 || i == r->data->npts) return;
    p->cp = gas->cp_mass();
    if (chemistry) {
        gas->getNetProductionRates(p->omega);
        p->radiativeLoss = radiativeLoss(r->data, T(r, i), P(r, i), p->X);
    }
    gas->getEnthalpy_RT(p->hRT);
    gas->getCp_R(p->cpR);
    double H = 0.0;
    for (size_t k = 0; k < r->data->nsp; k++) H += p->omega[k] * p->hRT[k];
    p->heatRelease = H;
}

void faceAreas(const residualViewTag* r, size_t i, double* area, double* area2)
{
    if (resolvesSurface(r->data)) {
        steadyConductionFace(R(r, i), R(r, i + 1), r->data->metric, area, area2);
        return;
    }
    *area = calc_area(0.5 * (R(r, i) + R(r, i + 1)), &r->data->metric);
    *area2 = *area * *area;
}

void evaluateFace(gas::IdealGasMix* gas, gas::Transport* trans, const residualViewTag* r, size_t i,
                  const pointValuesTag* left, const pointValuesTag* right, faceValuesTag* f)
{
    getFaceTransport(gas, trans, r->data, r->y, i, left->X, right->X, &f->rho, &f->lambda, f->flux);
    faceAreas(r, i, &f->area, &f->area2);
}

bool pointRows(const residualViewTag* r, size_t i, const pointValuesTag* previous, const pointValuesTag* here,
               const faceValuesTag* left, const faceValuesTag* right)
{
    if (i == 1) return dropletSurface(r, here, right);
    liquidRows(r->data, r->y, r->ydot, r->F, i, nullptr);
    if (i == r->data->npts)
        outerBoundary(r, previous, here);
    else
        interiorPoint(r, i, previous, here, left, right);
    return true;
}

bool residualRows(double t, N_Vector y, N_Vector ydot, N_Vector res, UserData data)
{
    static residualValuesTag values;
    sizeResidualValues(&values, data->npts, data->nsp);
    residualTag r = residualView(data, t, N_VGetArrayPointer(y), N_VGetArrayPointer(ydot),
                                 N_VGetArrayPointer(res));
    return evaluateResidual(&r, &values);
}

int residue(double t, N_Vector y, N_Vector ydot, N_Vector res, void* userData)
{
    UserData data = static_cast<UserData>(userData);
    // A state the property libraries reject, or one whose rows overflow, is recoverable: the
    // integrator retries.
    if (!residualRows(t, y, ydot, res, data)) return 1;
    return allFinite(N_VGetArrayPointer(res), data->neq) ? 0 : 1;
}
