#include "model/radiation.h"

#include <algorithm>
#include <exception>

#include <omp.h>

#include "gas/IdealGasMix.h"

const char* const radiatingSpeciesNames[radiatingSpeciesCount] = {"CO2", "H2O", "CO", "CH4"};

namespace {

const double sigma = 5.670374419e-8; // Stefan-Boltzmann constant [W/(m^2 K^4)], CODATA 2018
const double Ru = 8314.4621;         // J/(kmol K)

// Polynomial c[0] + c[1] x + ... + c[n-1] x^(n-1) and its derivative in x.
double polynomial(const double* c, int n, double x, double* derivative)
{
    double value = c[n - 1], slope = 0.0;
    for (int k = n - 2; k >= 0; k--) {
        slope = slope * x + value;
        value = value * x + c[k];
    }
    *derivative = slope;
    return value;
}

// The RADCAL fits of the TNF workshop's radiation model (Sandia; Barlow et al., Combust. Flame
// 127 (2001) 2102), in 1/(m atm): CO2 and H2O in powers of 1000/T, CO (two ranges) and CH4 in
// powers of T.
const double CO2fit[6] = {18.741, -121.310, 273.500, -194.050, 56.310, -5.8169};
const double H2Ofit[6] = {-0.23093, -1.12390, 9.41530, -2.99880, 0.51382, -1.86840e-5};
const double COcoolFit[5] = {4.7869, -0.06953, 2.95775e-4, -4.25732e-7, 2.02894e-10}; // T <= 750 K
const double COhotFit[5] = {10.09, -0.01183, 4.7753e-6, -5.87209e-10, -2.5334e-14};
const double CH4fit[5] = {6.6334, -0.0035686, 1.6682e-8, 2.5611e-10, -2.6558e-14};
const double fitLowest = 300.0, fitHighest = 2500.0; // K, the range of the fits

// A fit in 1000/T, with its derivative in T.
double inverseTemperatureFit(const double* c, double T, double* dadT)
{
    double slope = 0.0;
    const double a = polynomial(c, 6, 1000.0 / T, &slope);
    *dadT = -slope * 1000.0 / (T * T);
    return a;
}

// a_P = sum_k X_k a_P,k(T) per atm of the mixture, and its derivative in T.
double absorptionPerAtmosphere(const UserDataTag* data, double T, const double* X, double* dadT)
{
    double a = 0.0, slope = 0.0;
    for (int s = 0; s < radiatingSpeciesCount; s++) {
        const size_t k = data->kRadiating[s];
        if (k == 0) continue;
        double ds = 0.0;
        a += X[k - 1] * planckMeanAbsorption(s, T, &ds);
        slope += X[k - 1] * ds;
    }
    *dadT = slope;
    return a;
}

double emission(const UserDataTag* data, double T)
{
    const double Tinf = data->initialTemperature;
    return 4.0 * sigma * (T * T * T * T - Tinf * Tinf * Tinf * Tinf);
}

} // namespace

double planckMeanAbsorption(int s, double T, double* dadT)
{
    // The fits hold over the range they were made on; beyond it they turn negative (CO2 below
    // 260 K, CO above 2800 K), so the coefficient keeps its value at the nearer end.
    if (T < fitLowest || T > fitHighest) {
        const double a = planckMeanAbsorption(s, std::clamp(T, fitLowest, fitHighest), dadT);
        *dadT = 0.0;
        return a;
    }
    switch (s) {
    case 0:
        return inverseTemperatureFit(CO2fit, T, dadT);
    case 1:
        return inverseTemperatureFit(H2Ofit, T, dadT);
    case 2:
        return polynomial(T <= 750.0 ? COcoolFit : COhotFit, 5, T, dadT);
    default:
        return polynomial(CH4fit, 5, T, dadT);
    }
}

double radiativeLoss(const UserDataTag* data, double T, double P, const double* X)
{
    if (data->radiation != opticallyThinRadiationKind) return 0.0;
    double dadT = 0.0;
    return emission(data, T) * (P / atmosphere) * absorptionPerAtmosphere(data, T, X, &dadT);
}

void addRadiationDerivatives(const UserDataTag* data, const double* y, size_t i, const pointValuesTag* p, double* D)
{
    if (data->radiation != opticallyThinRadiationKind) return;
    const size_t nvar = data->nvar, kT = data->kT;
    const double* point = y + (i - 1) * nvar;
    const double T = point[kT], P = point[data->kP], perHeat = 1.0 / (p->rho * p->cp);
    double dadT = 0.0;
    const double a = absorptionPerAtmosphere(data, T, p->X, &dadT), e = emission(data, T);
    const double atm = P / atmosphere;
    D[kT * nvar + kT] += atm * (16.0 * sigma * T * T * T * a + e * dadT) * perHeat;
    D[data->kP * nvar + kT] += e * a / atmosphere * perHeat;
    // X_k = (Y_k / W_k) Wbar: raising Y_j adds Wbar / W_j (e_j - X) to X.
    const double* invW = data->gas->inverseMolecularWeights().data();
    const double perMass = e * atm * p->Wbar * perHeat;
    for (size_t j = 0; j < data->nsp; j++) D[(data->kY + j) * nvar + kT] -= perMass * invW[j] * a;
    for (int s = 0; s < radiatingSpeciesCount; s++) {
        const size_t k = data->kRadiating[s];
        double ds = 0.0;
        if (k != 0) D[(data->kY + k - 1) * nvar + kT] += perMass * invW[k - 1] * planckMeanAbsorption(s, T, &ds);
    }
}

bool heatBudget(UserData data, double t, const double* y, heatBudgetTag* budget)
{
    *budget = {0.0, 0.0};
    if (data->radiation != opticallyThinRadiationKind) return true;
    residualValuesTag values;
    sizeResidualValues(&values, data->npts, data->nsp);
    const residualViewTag r = residualView(data, t, y, nullptr, nullptr);
    const long N = static_cast<long>(data->npts);
    const int threads = std::max(1, data->nThreads);
    double released = 0.0, radiated = 0.0;
    bool ok = true;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1) reduction(+ : released, radiated)
    for (long i = 2; i < N; i++) {
        pointValuesTag* p = &values.points[i - 1];
        try {
            evaluatePoint(gasOfThread(data, omp_get_thread_num()), &r, i, true, p);
        } catch (const std::exception&) {
#pragma omp atomic write
            ok = false; // a state the property libraries reject
            continue;
        }
        // The cell of point i holds half the gas between its neighbours.
        const double volume = 0.5 * data->gasMass * (r.psi[i] - r.psi[i - 2]) / p->rho;
        released -= p->heatRelease * Ru * y[(i - 1) * data->nvar + data->kT] * volume;
        radiated += p->radiativeLoss * volume;
    }
    *budget = {released, radiated};
    return ok;
}
