#pragma once
// Transport managers from kinetic theory: species properties fitted in ln T once,
// evaluated once per temperature; mixture rules evaluated per state.
#include <vector>

#include "units.h"

#include "gas/Transport.h"
#include "transport_kinetic.h"

namespace gas {

// Mixture-averaged model: Wilke viscosity, combined-average conductivity, Fickian
// diffusion with mixture-averaged coefficients and a mass-weighted correction flux.
class MixTransport : public Transport {
public:
    explicit MixTransport(IdealGasMix* gas);
    std::string model() const override { return "Mix"; }
    double viscosity() override;
    double thermalConductivity() override;
    void getMixDiffCoeffs(double* d) override;
    void getMultiDiffCoeffs(std::size_t ld, double* d) override;
    void getThermalDiffCoeffs(double* dt) override;
    void getSpeciesFluxes(std::size_t ndim, const double* gradT, std::size_t ldx,
                          const double* gradX, std::size_t ldf, double* fluxes) override;

protected:
    // Reads temperature, pressure and mole fractions; refreshes the species properties
    // when the temperature has changed.
    void updateState();
    // Fickian fluxes j_k = -rho (W_k/Wmean) d_k dX_k, corrected to sum to zero.
    void fickFluxes(const double* d, std::size_t ndim, std::size_t ldx, const double* gradX,
                    std::size_t ldf, double* fluxes) const;
    double binaryDP(std::size_t i, std::size_t j) const { return dp_[i * nsp_ + j]; }
    // Fits f(pair, T) for every pair i <= j by a polynomial in ln T - lnT0 over the
    // temperatures of the species fits, degree + 1 coefficients per pair.
    template <class F>
    void fitPairs(F f, std::vector<double>& fits, int degree = kinetic::FitDegree, double lnT0 = 0.0) const;
    // Evaluates pair fits at z = ln T - lnT0 into the full square out (symmetric).
    void evaluatePairs(const std::vector<double>& fits, double z, double* out, int degree = kinetic::FitDegree) const;
    std::vector<double> fitTemperatures() const;

    IdealGasMix* gas_;
    std::size_t nsp_;
    std::vector<kinetic::Molecule> mol_;
    std::vector<double> W_;
    // Current state.
    double T_ = -1.0, P_ = 0.0, Wmean_ = 0.0;
    std::vector<double> X_;
    // Species properties at T_: viscosity, conductivity, binary D_ij P (full square).
    std::vector<double> visc_, cond_, dp_;

private:
    void fitProperties();
    void evaluateFits(double T);

    std::vector<double> viscFit_, condFit_, diffFit_; // FitTerms per species / per pair
    std::vector<double> wilkeMassRatio_, wilkeDenom_; // (W_j/W_k)^1/4, sqrt(8 (1 + W_k/W_j))
    std::vector<double> sqrtVisc_, work_;
};

// Every species diffuses with the thermal diffusivity lambda/(rho cp).
class UnityLewisTransport : public MixTransport {
public:
    using MixTransport::MixTransport;
    std::string model() const override { return "UnityLewis"; }
    void getMixDiffCoeffs(double* d) override;
};

template <class F>
void MixTransport::fitPairs(F f, std::vector<double>& fits, int degree, double lnT0) const {
    const std::vector<double> T = fitTemperatures();
    std::vector<double> y(T.size());
    fits.resize(nsp_ * (nsp_ + 1) / 2 * (degree + 1));
    double* c = fits.data();
    for (std::size_t i = 0; i < nsp_; ++i)
        for (std::size_t j = i; j < nsp_; ++j, c += degree + 1) {
            const kinetic::Pair p = kinetic::pair(mol_[i], mol_[j]);
            for (std::size_t n = 0; n < T.size(); ++n)
                y[n] = f(p, T[n]);
            kinetic::fitLogT(T.data(), y.data(), T.size(), c, degree, lnT0);
        }
}

} // namespace gas
