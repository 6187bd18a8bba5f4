#pragma once
// Multicomponent transport: the L-matrix of the Chapman-Enskog solution in the form of
// Dixon-Lewis (translational 00 and 10 blocks, internal-energy 01 block).
#include <Eigen/Dense>

#include "transport_mix.h"

namespace gas {

class MultiTransport : public MixTransport {
public:
    explicit MultiTransport(IdealGasMix* gas);
    std::string model() const override { return "Multi"; }
    double thermalConductivity() override;
    void getMultiDiffCoeffs(std::size_t ld, double* d) override;
    void getThermalDiffCoeffs(double* dt) override;
    void getSpeciesFluxes(std::size_t ndim, const double* gradT, std::size_t ldx,
                          const double* gradX, std::size_t ldf, double* fluxes) override;
    bool getFluxFactors(double*, double*) override { return false; } // a dense map, and thermal diffusion

private:
    // Solves the L-matrix system for the current state unless it is the last one solved.
    void update();
    void fitCollisionRatios();
    void refreshTemperature();
    void assembleL();
    void assembleInternal();

    kinetic::PairPolynomials<kinetic::RatioDegree, true> astarFit_, bstarFit_, cstarFit_; // in ln T - lnTmid_
    double lnTmid_ = 0.0;
    std::vector<double> pairA_, pairB_, pairC_; // at Tl_, per pair
    std::vector<double> astar_, bstar_, cstar_; // at Tl_, full square
    std::vector<double> cvRot_, cvInt_, relax_, cp_;
    std::vector<double> Xl_; // mole fractions of the last solve, floored
    double Tl_ = -1.0, Pl_ = 0.0;
    bool solved_ = false;
    Eigen::MatrixXd L_, L0_, Pinv_;
    Eigen::VectorXd rhs_, sol_;
    Eigen::PartialPivLU<Eigen::MatrixXd> lu_, lu0_;
    // Multicomponent diffusion coefficients, computed on request after a solve.
    void updateMultiDiffCoeffs();
    bool multiReady_ = false;
    std::vector<double> dmulti_, dthermal_;
    Eigen::VectorXd grad_, qgrad_;
    std::vector<double> selfDP_; // D_kk P from the viscosity, at Tl_
    // Internal-energy terms of the last solve (see assembleInternal).
    Eigen::MatrixXd intCouplingScaled_, intCoupling_;
    std::vector<double> intDiag_;
    std::vector<char> hasInternal_;
    std::vector<double> invW_; // 1/W_k
    // Pair factors (full squares): 1/(W_i + W_j); at Tl_ 1/(D_ij P) (self-diffusion from
    // the viscosity), W_j (1.2 C*_ij - 1)/((W_i + W_j) D_ij P), A*_ij/((W_i + W_j) D_ij P).
    std::vector<double> invWsum_, invDP_, thermalFactor_, relaxFactor_;
    double lambda_ = 0.0;
};

} // namespace gas
