#include "transport_mix.h"

#include <cmath>

#include <Eigen/Core>

namespace gas {
namespace {

constexpr std::size_t FitPoints = 50;

using ConstArray = Eigen::Map<const Eigen::ArrayXd>;

} // namespace

MixTransport::MixTransport(IdealGasMix* gas)
    : gas_(gas), nsp_(gas->nSpecies()), W_(gas->molecularWeights()), X_(nsp_), visc_(nsp_), cond_(nsp_),
      sqrtVisc_(nsp_), invSqrtVisc_(nsp_), invCond_(nsp_), pairInverse_(nsp_ * (nsp_ + 1) / 2),
      work_(nsp_), sum_(nsp_), fickA_(nsp_), fickC_(nsp_) {
    for (std::size_t k = 0; k < nsp_; ++k) {
        const Species& sp = gas->species(k);
        if (!sp.hasTransport)
            throw GasError("species " + sp.name + " has no transport data");
        mol_.push_back(kinetic::molecule(sp));
    }
    wilkeMassRatio_.resize(nsp_ * nsp_);
    wilkeInvDenom_.resize(nsp_ * nsp_);
    for (std::size_t k = 0; k < nsp_; ++k)
        for (std::size_t j = 0; j < nsp_; ++j) {
            wilkeMassRatio_[k * nsp_ + j] = std::pow(W_[j] / W_[k], 0.25);
            wilkeInvDenom_[k * nsp_ + j] = 1.0 / std::sqrt(8.0 * (1.0 + W_[k] / W_[j]));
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
    const std::vector<double> T = fitTemperatures();
    std::vector<double> y(FitPoints), c(kinetic::FitTerms);
    diffFit_ = kinetic::PairPolynomials<kinetic::FitDegree>(nsp_);
    for (std::size_t j = 0; j < nsp_; ++j)
        for (std::size_t i = 0; i <= j; ++i) {
            const kinetic::Pair p = kinetic::pair(mol_[i], mol_[j]);
            for (std::size_t n = 0; n < FitPoints; ++n)
                y[n] = kinetic::diffusionTimesPressure(p, T[n]) / std::pow(T[n], 1.5);
            kinetic::fitLogT(T.data(), y.data(), FitPoints, c.data());
            diffFit_.set(kinetic::pairIndex(i, j), c.data());
        }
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

void MixTransport::evaluateFits(double T) {
    const double lnT = std::log(T), sqrtT = std::sqrt(T);
    t15_ = T * sqrtT;
    invT15_ = 1.0 / t15_;
    for (std::size_t k = 0; k < nsp_; ++k) {
        double s = kinetic::evalLogT(&viscFit_[k * kinetic::FitTerms], lnT);
        visc_[k] = s * s * sqrtT;
        sqrtVisc_[k] = std::sqrt(visc_[k]);
        invSqrtVisc_[k] = 1.0 / sqrtVisc_[k];
        cond_[k] = sqrtT * kinetic::evalLogT(&condFit_[k * kinetic::FitTerms], lnT);
        invCond_[k] = 1.0 / cond_[k];
    }
    // One pass over all pairs, one division per pair: the mixture rules need no other.
    diffFit_.evaluateReciprocal(lnT, pairInverse_.data());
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
    const ConstArray X(X_.data(), nsp_), invSqrtVisc(invSqrtVisc_.data(), nsp_);
    double eta = 0.0;
    for (std::size_t k = 0; k < nsp_; ++k) {
        if (!(X_[k] > 0.0))
            continue;
        const ConstArray ratio(&wilkeMassRatio_[k * nsp_], nsp_), invDenom(&wilkeInvDenom_[k * nsp_], nsp_);
        const double denom = (X * (1.0 + sqrtVisc_[k] * invSqrtVisc * ratio).square() * invDenom).sum();
        eta += X_[k] * visc_[k] / denom;
    }
    return eta;
}

double MixTransport::thermalConductivity() {
    updateState();
    double sum = 0.0, sumInv = 0.0;
    for (std::size_t k = 0; k < nsp_; ++k) {
        sum += X_[k] * cond_[k];
        sumInv += X_[k] * invCond_[k];
    }
    return 0.5 * (sum + 1.0 / sumInv);
}

void MixTransport::getMixDiffCoeffs(double* d) {
    updateState();
    // sum_k = sum over j != k of X_j T^1.5/(D_kj P).
    kinetic::offDiagonalProduct(pairInverse_.data(), nsp_, X_.data(), sum_.data());
    const double invWmean = 1.0 / Wmean_;
    for (std::size_t k = 0; k < nsp_; ++k) {
        // A species alone diffuses into itself.
        d[k] = sum_[k] > 0.0 ? (1.0 - X_[k] * W_[k] * invWmean) * t15_ / (sum_[k] * P_)
                             : t15_ / (pairInverse_[kinetic::pairIndex(k, k)] * P_);
    }
}

void MixTransport::getMultiDiffCoeffs(std::size_t, double*) {
    throw GasError("multicomponent diffusion coefficients need the \"Multi\" transport model, not \"" + model() + "\"");
}

void MixTransport::getThermalDiffCoeffs(double* dt) {
    for (std::size_t k = 0; k < nsp_; ++k)
        dt[k] = 0.0;
}

void MixTransport::fickFactors(const double* d, double* a, double* c) const {
    const double rho = gas_->density(), invWmean = 1.0 / Wmean_;
    for (std::size_t k = 0; k < nsp_; ++k) {
        a[k] = -rho * W_[k] * invWmean * d[k];
        c[k] = X_[k] * W_[k] * invWmean;
    }
}

void MixTransport::fickFluxes(const double* d, std::size_t ndim, std::size_t ldx, const double* gradX,
                              std::size_t ldf, double* fluxes) {
    fickFactors(d, fickA_.data(), fickC_.data());
    for (std::size_t n = 0; n < ndim; ++n) {
        const double* g = gradX + n * ldx;
        double* f = fluxes + n * ldf;
        double sum = 0.0;
        for (std::size_t k = 0; k < nsp_; ++k) {
            f[k] = fickA_[k] * g[k];
            sum += f[k];
        }
        for (std::size_t k = 0; k < nsp_; ++k)
            f[k] -= fickC_[k] * sum;
    }
}

void MixTransport::getSpeciesFluxes(std::size_t ndim, const double*, std::size_t ldx, const double* gradX,
                                    std::size_t ldf, double* fluxes) {
    getMixDiffCoeffs(work_.data());
    fickFluxes(work_.data(), ndim, ldx, gradX, ldf, fluxes);
}

bool MixTransport::getFluxFactors(double* a, double* c) {
    getMixDiffCoeffs(work_.data());
    fickFactors(work_.data(), a, c);
    return true;
}

void UnityLewisTransport::getMixDiffCoeffs(double* d) {
    double alpha = thermalConductivity() / (gas_->density() * gas_->cp_mass());
    for (std::size_t k = 0; k < nsp_; ++k)
        d[k] = alpha;
}

} // namespace gas
