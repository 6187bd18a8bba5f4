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
    bool getFluxFactors(double* a, double* c) override;

protected:
    // Reads temperature, pressure and mole fractions; refreshes the species properties
    // when the temperature has changed.
    void updateState();
    // Factors of the Fickian fluxes j_k = -rho (W_k/Wmean) d_k dX_k = a_k dX_k and of their
    // correction to a zero sum, -Y_k sum_m j_m (c_k = X_k W_k/Wmean), from the coefficients d.
    void fickFactors(const double* d, double* a, double* c) const;
    // Those fluxes for gradients in ndim directions.
    void fickFluxes(const double* d, std::size_t ndim, std::size_t ldx, const double* gradX,
                    std::size_t ldf, double* fluxes);
    // 1/(D_ij P) at T_.
    double inverseBinaryDP(std::size_t i, std::size_t j) const {
        return pairInverse_[kinetic::pairIndex(i, j)] * invT15_;
    }
    std::vector<double> fitTemperatures() const;

    IdealGasMix* gas_;
    std::size_t nsp_;
    std::vector<kinetic::Molecule> mol_;
    std::vector<double> W_;
    // Current state.
    double T_ = -1.0, P_ = 0.0, Wmean_ = 0.0;
    std::vector<double> X_;
    // Species viscosities and conductivities at T_.
    std::vector<double> visc_, cond_;

private:
    void fitProperties();
    void evaluateFits(double T);

    std::vector<double> viscFit_, condFit_;                  // FitTerms per species
    kinetic::PairPolynomials<kinetic::FitDegree> diffFit_;    // D_ij P/T^1.5 in ln T
    std::vector<double> wilkeMassRatio_, wilkeInvDenom_;      // (W_j/W_k)^1/4, 1/sqrt(8 (1 + W_k/W_j))
    // At T_: sqrt(eta_k), 1/sqrt(eta_k), 1/lambda_k, T^1.5, T^-1.5, and per pair (numbered as
    // in PairPolynomials) T^1.5/(D_ij P).
    std::vector<double> sqrtVisc_, invSqrtVisc_, invCond_;
    double t15_ = 0.0, invT15_ = 0.0;
    std::vector<double> pairInverse_;
    std::vector<double> work_, sum_, fickA_, fickC_;
};

// Every species diffuses with the thermal diffusivity lambda/(rho cp).
class UnityLewisTransport : public MixTransport {
public:
    using MixTransport::MixTransport;
    std::string model() const override { return "UnityLewis"; }
    void getMixDiffCoeffs(double* d) override;
};

} // namespace gas
