#include "transport_mix.h"

#include <cmath>


namespace gas {
namespace {

constexpr std::size_t FitPoints = 50;

} // namespace

MixTransport::MixTransport(IdealGasMix* gas)
    : gas_(gas), nsp_(gas->nSpecies()), W_(gas->molecularWeights()), X_(nsp_), visc_(nsp_),
      cond_(nsp_), dp_(nsp_ * nsp_), sqrtVisc_(nsp_), work_(nsp_) {
    for (std::size_t k = 0; k < nsp_; ++k) {
        const Species& sp = gas->species(k);
        if (!sp.hasTransport)
            throw GasError("species " + sp.name + " has no transport data");
        mol_.push_back(kinetic::molecule(sp));
    }
    wilkeMassRatio_.resize(nsp_ * nsp_);
    wilkeDenom_.resize(nsp_ * nsp_);
    for (std::size_t k = 0; k < nsp_; ++k)
        for (std::size_t j = 0; j < nsp_; ++j) {
            wilkeMassRatio_[k * nsp_ + j] = std::pow(W_[j] / W_[k], 0.25);
            wilkeDenom_[k * nsp_ + j] = std::sqrt(8.0 * (1.0 + W_[k] / W_[j]));
        }
    fitProperties();
}

std::vector<double> MixTransport::fitTemperatures() const {
    const double tmin = gas_->minTemp(), tmax = gas_->maxTemp();
    std::vector<double> T(FitPoints);
    for (std::size_t n = 0; n < FitPoints; ++n)
        T[n] = tmin + (tmax - tmin) * n / (FitPoints - 1);
    return T;
}

void MixTransport::fitProperties() {
    fitPairs([](const kinetic::Pair& p, double T) { return kinetic::diffusionTimesPressure(p, T) / std::pow(T, 1.5); },
             diffFit_);
    const std::vector<double> T = fitTemperatures();
    std::vector<double> cp(nsp_), visc(nsp_ * FitPoints), cond(nsp_ * FitPoints);
    for (std::size_t n = 0; n < FitPoints; ++n) {
        gas_->getCp_R(T[n], cp.data());
        for (std::size_t k = 0; k < nsp_; ++k) {
            double eta = kinetic::viscosity(mol_[k], T[n]);
            double dpSelf = kinetic::diffusionTimesPressure(kinetic::pair(mol_[k], mol_[k]), T[n]);
            visc[k * FitPoints + n] = std::sqrt(eta) / std::pow(T[n], 0.25);
            cond[k * FitPoints + n] = kinetic::conductivity(mol_[k], W_[k], T[n], cp[k] - 1.0, eta, dpSelf) / std::sqrt(T[n]);
        }
    }
    viscFit_.resize(nsp_ * kinetic::FitTerms);
    condFit_.resize(nsp_ * kinetic::FitTerms);
    for (std::size_t k = 0; k < nsp_; ++k) {
        kinetic::fitLogT(T.data(), &visc[k * FitPoints], FitPoints, &viscFit_[k * kinetic::FitTerms]);
        kinetic::fitLogT(T.data(), &cond[k * FitPoints], FitPoints, &condFit_[k * kinetic::FitTerms]);
    }
}

void MixTransport::evaluatePairs(const std::vector<double>& fits, double z, double* out, int degree) const {
    const double* c = fits.data();
    for (std::size_t i = 0; i < nsp_; ++i)
        for (std::size_t j = i; j < nsp_; ++j, c += degree + 1)
            out[i * nsp_ + j] = out[j * nsp_ + i] = kinetic::evalPolynomial(c, degree, z);
}

void MixTransport::evaluateFits(double T) {
    const double lnT = std::log(T), sqrtT = std::sqrt(T), t15 = T * sqrtT;
    for (std::size_t k = 0; k < nsp_; ++k) {
        double s = kinetic::evalLogT(&viscFit_[k * kinetic::FitTerms], lnT);
        visc_[k] = s * s * sqrtT;
        sqrtVisc_[k] = std::sqrt(visc_[k]);
        cond_[k] = sqrtT * kinetic::evalLogT(&condFit_[k * kinetic::FitTerms], lnT);
    }
    evaluatePairs(diffFit_, lnT, dp_.data());
    for (double& d : dp_)
        d *= t15;
}

void MixTransport::updateState() {
    double T = gas_->temperature();
    if (T != T_) {
        evaluateFits(T);
        T_ = T;
    }
    P_ = gas_->pressure();
    gas_->getMoleFractions(X_.data());
    Wmean_ = 0.0;
    for (std::size_t k = 0; k < nsp_; ++k)
        Wmean_ += X_[k] * W_[k];
}

double MixTransport::viscosity() {
    updateState();
    double eta = 0.0;
    for (std::size_t k = 0; k < nsp_; ++k) {
        double denom = 0.0;
        for (std::size_t j = 0; j < nsp_; ++j) {
            double f = 1.0 + sqrtVisc_[k] / sqrtVisc_[j] * wilkeMassRatio_[k * nsp_ + j];
            denom += X_[j] * f * f / wilkeDenom_[k * nsp_ + j];
        }
        if (X_[k] > 0.0)
            eta += X_[k] * visc_[k] / denom;
    }
    return eta;
}

double MixTransport::thermalConductivity() {
    updateState();
    double sum = 0.0, sumInv = 0.0;
    for (std::size_t k = 0; k < nsp_; ++k) {
        sum += X_[k] * cond_[k];
        sumInv += X_[k] / cond_[k];
    }
    return 0.5 * (sum + 1.0 / sumInv);
}

void MixTransport::getMixDiffCoeffs(double* d) {
    updateState();
    for (std::size_t k = 0; k < nsp_; ++k) {
        double sum = 0.0;
        const double* dpk = &dp_[k * nsp_];
        for (std::size_t j = 0; j < nsp_; ++j)
            if (j != k)
                sum += X_[j] / dpk[j];
        // A species alone diffuses into itself.
        d[k] = (sum > 0.0 ? (1.0 - X_[k] * W_[k] / Wmean_) / sum : dpk[k]) / P_;
    }
}

void MixTransport::getMultiDiffCoeffs(std::size_t, double*) {
    throw GasError("multicomponent diffusion coefficients need the \"Multi\" transport model, not \"" + model() + "\"");
}

void MixTransport::getThermalDiffCoeffs(double* dt) {
    for (std::size_t k = 0; k < nsp_; ++k)
        dt[k] = 0.0;
}

void MixTransport::fickFluxes(const double* d, std::size_t ndim, std::size_t ldx, const double* gradX,
                              std::size_t ldf, double* fluxes) const {
    const double rho = gas_->density();
    for (std::size_t n = 0; n < ndim; ++n) {
        const double* g = gradX + n * ldx;
        double* f = fluxes + n * ldf;
        double sum = 0.0;
        for (std::size_t k = 0; k < nsp_; ++k) {
            f[k] = -rho * W_[k] / Wmean_ * d[k] * g[k];
            sum += f[k];
        }
        for (std::size_t k = 0; k < nsp_; ++k)
            f[k] -= X_[k] * W_[k] / Wmean_ * sum;
    }
}

void MixTransport::getSpeciesFluxes(std::size_t ndim, const double*, std::size_t ldx, const double* gradX,
                                    std::size_t ldf, double* fluxes) {
    getMixDiffCoeffs(work_.data());
    fickFluxes(work_.data(), ndim, ldx, gradX, ldf, fluxes);
}

void UnityLewisTransport::getMixDiffCoeffs(double* d) {
    double alpha = thermalConductivity() / (gas_->density() * gas_->cp_mass());
    for (std::size_t k = 0; k < nsp_; ++k)
        d[k] = alpha;
}

} // namespace gas
