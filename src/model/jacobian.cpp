#include "model/jacobian.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <vector>

#include <gas/IdealGasMix.h>
#include <gas/Transport.h>
#include <ida/ida.h>
#include <omp.h>

#include "linalg/blockTridiagonal.h"
#include "model/analyticColumns.h"
#include "model/fluxMaps.h"
#include "model/gasState.h"
#include "model/radiation.h"
#include "model/residue.h"

namespace {

const double Ru = 8314.4621; // J/(kmol K)

void sizeScratch(threadScratchTag* s, UserData data, int t)
{
    const size_t nsp = data->nsp;
    s->gas = gasOfThread(data, t);
    s->trans = transportOfThread(data, t);
    s->pointStorage.assign(3 * nsp, 0.0);
    s->point.X = s->pointStorage.data();
    s->point.cpR = s->point.X + nsp;
    s->point.hRT = s->point.cpR + nsp;
    s->gradients.assign(nsp, 0.0);
    s->faceY.assign(nsp, 0.0);
    for (auto* v : {&s->leftMapX, &s->rightMapX, &s->leftFlux, &s->rightFlux}) v->assign(nsp, 0.0);
    s->left.flux = s->leftFlux.data();
    s->right.flux = s->rightFlux.data();
    s->dwdT.assign(nsp, 0.0);
    s->dwdP.assign(nsp, 0.0);
    s->dwdY.assign(nsp * nsp, 0.0);
    s->dcpR.assign(nsp, 0.0);
    s->enthalpyWeights.assign(3 * nsp, 0.0);
    s->massRates.assign(nsp, 0.0);
    s->perDensity.assign(nsp, 0.0);
}

// Sized for the record; the form of the flux maps asked of the transport manager with its gas
// in the state of point 1 of y.
void sizeWork(jacobianWorkTag* w, UserData data, const double* y)
{
    const int threads = std::max(1, data->nThreads);
    const size_t reference = data->kBath - 1;
    if (w->npts == data->npts && w->nsp == data->nsp && w->nvar == data->nvar && w->threads == threads
        && w->fluxMaps.reference == reference)
        return;
    const size_t nsp = data->nsp, N = data->npts;
    setGasState(data->gas, data, y, 1);
    sizeFluxMaps(&w->fluxMaps, N - 1, nsp, reference, !hasFickianMap(data->trans, nsp));
    w->npts = N;
    w->nsp = nsp;
    w->nvar = data->nvar;
    w->threads = threads;
    for (auto* v : {&w->y, &w->yp, &w->F0, &w->F}) v->assign(data->neq, 0.0);
    sizeResidualValues(&w->base, N, nsp);
    w->mappedFluxes.assign((N - 1) * nsp, 0.0);
    w->spacing.assign(N - 1, 0.0);
    w->scratch.assign(static_cast<size_t>(threads), threadScratchTag{});
    for (int t = 0; t < threads; t++) sizeScratch(&w->scratch[t], data, t);
}

// Sets the failure flag shared by the threads.
void fail(bool* ok)
{
#pragma omp atomic write
    *ok = false;
}

// Runs step on every i of first, first + stride, ... up to last, split over the threads, each
// with its scratch; false when a step fails or a property library throws.
template <typename Step>
bool overPoints(jacobianWorkTag* w, long first, long last, long stride, Step step)
{
    bool ok = true;
#pragma omp parallel for schedule(static) num_threads(w->threads) if (w->threads > 1)
    for (long i = first; i <= last; i += stride) {
        try {
            if (!step(static_cast<size_t>(i), &w->scratch[omp_get_thread_num()])) fail(&ok);
        } catch (const std::exception&) {
            fail(&ok); // a state the property libraries reject
        }
    }
    return ok;
}

const double* moleFractionsOf(const jacobianWorkTag* w, size_t i) { return w->base.points[i - 1].X; }

double* mappedFlux(jacobianWorkTag* w, size_t face) { return w->mappedFluxes.data() + (face - 1) * w->nsp; }

// Radius difference and temperature gradient of face i of y.
double faceSpacing(const UserDataTag* data, const double* y, size_t face, double* gradT)
{
    const double* left = y + (face - 1) * data->nvar;
    const double* right = left + data->nvar;
    const double dr = right[data->kR] - left[data->kR];
    *gradT = (right[data->kT] - left[data->kT]) / dr;
    return dr;
}

// Map of face i of r->y from the transport manager of s, bound to the gas in the face state.
void buildFaceMap(jacobianWorkTag* w, const residualViewTag* r, size_t face, threadScratchTag* s)
{
    double* Yf = s->faceY.data();
    for (size_t k = 0; k < w->nsp; k++) Yf[k] = faceMassFraction(w, r->data, r->y, face, k);
    buildFluxMap(&w->fluxMaps, face, s->trans, Yf);
}

// Thermal diffusion of face i of r->y at temperature gradient gradT, added to flux.
void addThermalDiffusion(const jacobianWorkTag* w, const residualViewTag* r, size_t face, double gradT, double* flux)
{
    const double* thermal = thermalVelocities(&w->fluxMaps, face);
    if (!thermal) return; // none (a Fickian model): nothing to add
    for (size_t k = 0; k < w->nsp; k++) flux[k] += thermal[k] * faceMassFraction(w, r->data, r->y, face, k) * gradT;
}

// Face i of r->y with the density and conductivity of the current state; the fluxes through
// the frozen map are in flux already, the thermal diffusion is added.
void frozenFace(jacobianWorkTag* w, const residualViewTag* r, size_t face, double gradT, faceValuesTag* f)
{
    const faceValuesTag& current = w->base.faces[face - 1];
    f->rho = current.rho;
    f->lambda = current.lambda;
    faceAreas(r, face, &f->area, &f->area2);
    addThermalDiffusion(w, r, face, gradT, f->flux);
}

// Adds the production-rate terms of interior point i to D: -W_k w_k / rho in the species rows
// (but the bath gas's closure) and sum_k h_k w_k / (rho c_p) in the energy row, for the
// derivatives of w at fixed rho, c_p and h (the columns hold w and take the rest), and so the
// radiative loss's terms; the gas of s is in the point's state, with its rates evaluated. False
// when an entry is not finite.
bool addChemistry(const jacobianWorkTag* w, threadScratchTag* s, const UserDataTag* data, size_t i, double* D)
{
    const size_t nsp = w->nsp, nvar = w->nvar, kY = data->kY, bath = data->kBath - 1;
    s->gas->getNetProductionRatesDerivatives(s->dwdT.data(), s->dwdP.data(), s->dwdY.data());
    const pointValuesTag& p = w->base.points[i - 1];
    const double T = w->y[(i - 1) * nvar + data->kT];
    const double* W = data->gas->molecularWeights().data();
    double* perDensity = s->perDensity.data();
    for (size_t k = 0; k < nsp; k++) perDensity[k] = W[k] / p.rho;
    const double perHeat = Ru * T / (p.rho * p.cp);
    double zeroUnlessInfinite = 0.0;
    auto addColumn = [&](size_t c, const double* dw) {
        double* column = D + c * nvar;
        double* rows = column + kY;
        const double closure = rows[bath];
        double dH = 0.0;
#pragma omp simd reduction(+ : dH, zeroUnlessInfinite)
        for (size_t k = 0; k < nsp; k++) {
            dH += dw[k] * p.hRT[k];
            rows[k] -= perDensity[k] * dw[k];
            zeroUnlessInfinite += 0.0 * rows[k];
        }
        rows[bath] = closure;
        column[data->kT] += perHeat * dH;
    };
    addColumn(data->kT, s->dwdT.data());
    addColumn(data->kP, s->dwdP.data());
    for (size_t j = 0; j < nsp; j++) addColumn(kY + j, s->dwdY.data() + j * nsp);
    addRadiationDerivatives(data, w->y.data(), i, &p, D);
    for (size_t c = 0; c < nvar; c++) zeroUnlessInfinite += 0.0 * D[c * nvar + data->kT]; // the energy row
    return zeroUnlessInfinite == 0.0;
}

// The diagonal block of point i before its columns: the production-rate terms of an interior
// point, evaluated with the rates of its current state, which the gas of s is in; zero elsewhere.
// The point's columns add their terms to it.
bool startDiagonalBlock(const jacobianWorkTag* w, threadScratchTag* s, const UserDataTag* data, size_t i, SUNMatrix J)
{
    double* D = SUNBlockTridiagonalMatrix_BlockToFill(J, i - 1, 0);
    std::fill_n(D, w->nvar * w->nvar, 0.0);
    return i == 1 || i == w->npts || addChemistry(w, s, data, i, D);
}

// Values at the current state, and the rows they give with the frozen fluxes: the faces' fluxes
// are their maps' of the gradients; the diagonal blocks started.
bool evaluateCurrentState(jacobianWorkTag* w, const residualViewTag* r, SUNMatrix J)
{
    UserData data = r->data;
    const long N = static_cast<long>(data->npts);
    return overPoints(w, 1, N, 1,
                      [&](size_t i, threadScratchTag* s) {
                          evaluatePoint(s->gas, r, i, true, &w->base.points[i - 1]);
                          return startDiagonalBlock(w, s, data, i, J);
                      })
           && overPoints(w, 1, N - 1, 1,
                         [&](size_t i, threadScratchTag* s) {
                             faceValuesTag& face = w->base.faces[i - 1];
                             setFaceState(s->gas, data, r->y, i);
                             face.rho = s->gas->density();
                             face.lambda = s->trans->thermalConductivity();
                             faceAreas(r, i, &face.area, &face.area2);
                             buildFaceMap(w, r, i, s);
                             double gradT = 0.0;
                             getGradientsBetween(data, r->y, i, moleFractionsOf(w, i), moleFractionsOf(w, i + 1),
                                                 s->gradients.data(), &gradT);
                             w->spacing[i - 1] = faceSpacing(data, r->y, i, &gradT);
                             double* flux = face.flux;
                             applyFluxMap(&w->fluxMaps, i, s->gradients.data(), flux);
                             std::copy(flux, flux + w->nsp, mappedFlux(w, i));
                             addThermalDiffusion(w, r, i, gradT, flux);
                             return true;
                         })
           && overPoints(w, 1, N, 1, [&](size_t i, threadScratchTag*) {
                  const pointValuesTag* previous = i > 1 ? &w->base.points[i - 2] : nullptr;
                  const faceValuesTag* left = i > 1 ? &w->base.faces[i - 2] : nullptr;
                  const faceValuesTag* right = i < w->npts ? &w->base.faces[i - 1] : nullptr;
                  return pointRows(r, i, previous, &w->base.points[i - 1], left, right);
              });
}

// The integrator's own increment for entry k.
double increment(double y, double yp, double ewt, double h)
{
    const double srur = std::sqrt(DBL_EPSILON);
    double inc = std::max(srur * std::max(std::fabs(y), std::fabs(h * yp)), 1.0 / ewt);
    if (h * yp < 0.0) inc = -inc;
    return (y + inc) - y;
}

// Rows of point j next to perturbed point i (or of i itself), from the perturbed values where
// a point or face touches i and the current ones elsewhere.
bool perturbedRows(const jacobianWorkTag* w, const threadScratchTag* s, const residualViewTag* r, size_t i, size_t j)
{
    const size_t N = w->npts;
    const pointValuesTag* points = w->base.points.data();
    const faceValuesTag* faces = w->base.faces.data();
    auto point = [&](size_t k) -> const pointValuesTag* { return k == i ? &s->point : &points[k - 1]; };
    auto face = [&](size_t k) -> const faceValuesTag* {
        if (k + 1 == i) return &s->left;
        return k == i ? &s->right : &faces[k - 1];
    };
    return pointRows(r, j, j > 1 ? point(j - 1) : nullptr, point(j), j > 1 ? face(j - 1) : nullptr,
                     j < N ? face(j) : nullptr);
}

// Sets entry k to its perturbed value (y by inc, y' by cj inc), or back.
void perturb(jacobianWorkTag* w, size_t k, double inc, double cj)
{
    w->y[k] += inc;
    w->yp[k] += cj * inc;
}
void restore(jacobianWorkTag* w, size_t k, double y0, double yp0)
{
    w->y[k] = y0;
    w->yp[k] = yp0;
}

// How a column moves the mole fractions of its point: raising Y_j by inc turns X into
// X + b (e_j - X) with b = (inc / W_j) / (sum_k Y_k / W_k + inc / W_j); other columns leave X.
struct moleFractionStepTag {
    long species; // -1: not a mass-fraction column
    double b;
};

moleFractionStepTag moleFractionStep(const UserDataTag* data, const pointValuesTag& current, size_t c, double inc)
{
    if (c < data->kY || c >= data->kY + data->nsp) return {-1, 0.0};
    const size_t j = c - data->kY;
    const double step = inc / data->gas->molecularWeights()[j];
    return {static_cast<long>(j), step / (1.0 / current.Wbar + step)};
}

// Mapped fluxes of face i with its point on side sign (+1: the face's right point, -1: its left
// point) perturbed: the map is linear, so they follow from the current ones, the map times the
// point's current mole fractions (mapX) and the map's column j, without a product per column;
// change is scratch.
void perturbedFaceFluxes(jacobianWorkTag* w, const residualViewTag* r, size_t face, double sign,
                         const moleFractionStepTag& step, const double* mapX, double* change, double* flux,
                         double* gradT)
{
    const size_t nsp = w->nsp;
    const double dr = faceSpacing(r->data, r->y, face, gradT);
    const double ratio = w->spacing[face - 1] / dr;
    const double* current = mappedFlux(w, face);
    for (size_t k = 0; k < nsp; k++) flux[k] = ratio * current[k];
    if (step.species < 0) return;
    fluxMapDirection(&w->fluxMaps, face, static_cast<size_t>(step.species), mapX, sign * step.b / dr, change);
    for (size_t k = 0; k < nsp; k++) flux[k] += change[k];
}

// The values of point i and of its faces with column c perturbed (y already is): the faces with
// the density and conductivity of the current state and their fluxes through the frozen maps.
void perturbedValues(jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i, size_t c,
                     double inc)
{
    const pointValuesTag& current = w->base.points[i - 1];
    s->point.omega = current.omega;
    s->point.radiativeLoss = current.radiativeLoss;
    evaluatePoint(s->gas, r, i, false, &s->point);
    const moleFractionStepTag step = moleFractionStep(r->data, current, c, inc);
    double gradT = 0.0;
    if (i > 1) {
        perturbedFaceFluxes(w, r, i - 1, 1.0, step, s->leftMapX.data(), s->gradients.data(), s->left.flux, &gradT);
        frozenFace(w, r, i - 1, gradT, &s->left);
    }
    if (i < w->npts) {
        perturbedFaceFluxes(w, r, i, -1.0, step, s->rightMapX.data(), s->gradients.data(), s->right.flux, &gradT);
        frozenFace(w, r, i, gradT, &s->right);
    }
}

// Column c of point i: perturbs it, evaluates what it touches and stores the quotients.
bool perturbColumn(jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i, size_t c, double cj,
                   double inc, SUNMatrix J)
{
    const size_t N = w->npts, nvar = w->nvar, k = (i - 1) * nvar + c;
    const double y0 = w->y[k], yp0 = w->yp[k];
    perturb(w, k, inc, cj);
    perturbedValues(w, s, r, i, c, inc);
    bool ok = true;
    for (size_t j = i > 1 ? i - 1 : 1; j <= std::min(N, i + 1); j++) {
        if (!(ok = perturbedRows(w, s, r, i, j))) break;
        double* column = SUNBlockTridiagonalMatrix_BlockToFill(J, j - 1, static_cast<int>(i) - static_cast<int>(j))
                         + c * nvar;
        const size_t row0 = (j - 1) * nvar;
        if (j != i) std::fill(column, column + nvar, 0.0); // the diagonal block adds to what it holds
        for (size_t m = 0; m < nvar; m++) column[m] += (w->F[row0 + m] - w->F0[row0 + m]) / inc;
        if (!(ok = allFinite(column, nvar))) break;
    }
    restore(w, k, y0, yp0);
    return ok;
}

// Every column of point i: the analytic ones (see analyticColumns.h), the others by difference
// quotients.
bool perturbPoint(jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i, double cj,
                  const double* ewt, double h, SUNMatrix J)
{
    if (i > 1) applyFluxMap(&w->fluxMaps, i - 1, moleFractionsOf(w, i), s->leftMapX.data());
    if (i < w->npts) applyFluxMap(&w->fluxMaps, i, moleFractionsOf(w, i), s->rightMapX.data());
    const bool analytic = analyticColumns(w, i);
    interiorTermsTag terms[3] = {};
    if (analytic) prepareAnalyticColumns(w, s, r, i, terms);
    for (size_t c = 0; c < w->nvar; c++) {
        const size_t k = (i - 1) * w->nvar + c;
        if (!(analytic && hasAnalyticColumn(r->data, i, c)
                  ? analyticColumn(w, s, r, i, c, terms, cj, J)
                  : perturbColumn(w, s, r, i, c, cj, increment(w->y[k], w->yp[k], ewt[k], h), J)))
            return false;
    }
    return true;
}

// The points of each of three groups, three apart, are perturbed at the same time: the points
// and faces one perturbation touches lie apart from those of the others.
int assemble(UserData data, jacobianWorkTag* w, double t, double cj, const double* ewt, double h, SUNMatrix J)
{
    residualViewTag r = residualView(data, t, w->y.data(), w->yp.data(), w->F0.data());
    if (!evaluateCurrentState(w, &r, J)) return 1;
    r.F = w->F.data();
    const long N = static_cast<long>(w->npts);
    for (long group = 1; group <= 3; group++)
        if (!overPoints(w, group, N, 3, [&](size_t i, threadScratchTag* s) {
                return perturbPoint(w, s, &r, i, cj, ewt, h, J);
            }))
            return 1;
    return 0;
}

} // namespace

jacobianWorkTag* newJacobianWork(UserData, void* ida)
{
    auto* w = new jacobianWorkTag();
    w->ida = ida;
    return w;
}

void freeJacobianWork(jacobianWorkTag* work) { delete work; }

void setQuotientsOnly(jacobianWorkTag* work, bool quotients) { work->quotientsOnly = quotients; }

int formStructuredJacobian(UserData data, jacobianWorkTag* w, double t, double cj, const double* y,
                           const double* yp, const double* ewt, double h, SUNMatrix J)
{
    sizeWork(w, data, y);
    std::copy(y, y + data->neq, w->y.begin());
    std::copy(yp, yp + data->neq, w->yp.begin());
    // Every entry of every block is written: the quotients fill the blocks whole, and the two
    // corner blocks no row has are zeroed. So the blocks are taken to fill, without the zero the
    // integrator asked for; the chemistry then adds to the diagonal blocks' quotients.
    const size_t nvar = data->nvar;
    std::fill_n(SUNBlockTridiagonalMatrix_BlockToFill(J, 0, -1), nvar * nvar, 0.0);
    std::fill_n(SUNBlockTridiagonalMatrix_BlockToFill(J, data->npts - 1, 1), nvar * nvar, 0.0);
    // A quotient or rate derivative that is not finite fails the Jacobian where it is stored.
    return assemble(data, w, t, cj, ewt, h, J) == 0 ? 0 : 1;
}

int structuredJacobian(double t, double cj, N_Vector y, N_Vector yp, N_Vector, SUNMatrix J, void* userData,
                       N_Vector tmp1, N_Vector, N_Vector)
{
    UserData data = static_cast<UserData>(userData);
    jacobianWorkTag* w = data->jacobianWork;
    double h = 0.0;
    IDAGetCurrentStep(w->ida, &h);
    IDAGetErrWeights(w->ida, tmp1);
    return formStructuredJacobian(data, w, t, cj, N_VGetArrayPointer(y), N_VGetArrayPointer(yp),
                                  N_VGetArrayPointer(tmp1), h, J);
}
