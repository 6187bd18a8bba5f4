#pragma once
// Gas-phase reaction rates in flat arrays: rate constants once per temperature (and pressure
// for the pressure-dependent forms), rates of progress once per composition.
#include <cstddef>
#include <string>
#include <vector>

#include "mechanism.h"

namespace gas {

// Species amounts of all reactions in compressed rows: reaction i owns [start[i], start[i+1]).
// A small integer amount n is stored as n entries of one, so that products of powers are
// plain products; `unit[i]` tells whether row i holds only such entries.
// After `index`, the first two entries of every row of unit entries are also held as a pair
// of species indices (filled up with the pad slot nSpecies, whose value in `products` must be
// one) and any further ones as (row, species) extras; for `scatter` the same entries are listed
// by species. The other rows, `irregular`, are taken from the compressed form.
struct StoichRows {
    std::vector<std::size_t> start{0};
    std::vector<std::size_t> species;
    std::vector<double> amount;
    std::vector<char> unit;
    std::vector<unsigned> pairs; // rows x 2
    std::vector<std::pair<std::size_t, unsigned>> extras; // by row, in row order
    std::vector<std::size_t> speciesStart; // rows of the unit entries of species k:
    std::vector<unsigned> speciesRows;     // [speciesStart[k], speciesStart[k+1])
    std::vector<std::size_t> irregular;

    void addRow(const SpeciesAmounts& row);
    void index(std::size_t nSpecies);
    // out[i] = product over row i of x_k^amount; x has nSpecies + 1 entries, the last one.
    void products(const double* x, double* out) const;
    // w_k += sign * amount * q_i over all rows
    void scatter(const double* q, double sign, double* w) const;
};

// A product u of concentration factors with an even number of negative ones is positive, so a
// reaction between species the integrator has carried below zero runs forward and drives them
// further down at a rate that grows with the product: CH3 + CH3 (+M) gives dC/dt = -2k C^2, a
// runaway in finite time once the first-order losses no longer hold it, which in cool gas at
// 450 K is from C of about -1e-10 kmol/m^3 (a mass fraction of -1e-8) on. Such a product is
// taken as u (s - u) / (s + u) = u - 2 u^2 / (s + u) instead: u while u << s (exactly, in
// rounding, below 1e-16 s), -u beyond, so that the reaction restores what it would consume.
// Smooth in u, and continuous with its slope where a factor crosses zero. The scale s lies far
// below any product from which a runaway starts, and the rates it bends are below 1e-13
// kmol/(m^3 s).
constexpr double kPositivityScale = 1e-24; // (kmol/m^3)^2: concentrations of 1e-12 kmol/m^3
inline bool positivityGuarded(int negativeFactors) { return negativeFactors >= 2 && negativeFactors % 2 == 0; }
inline double guardedProduct(double u, int negativeFactors)
{
    return positivityGuarded(negativeFactors) ? u - 2.0 * u * u / (kPositivityScale + u) : u;
}
// d guardedProduct / du
inline double guardedSlope(double u, int negativeFactors)
{
    if (!positivityGuarded(negativeFactors))
        return 1.0;
    const double d = kPositivityScale + u;
    return 1.0 - 2.0 * u * (2.0 * kPositivityScale + u) / (d * d);
}

// C^a as the rates of progress use it (below c0 a smooth stand-in for orders 0 < a < 1, and
// for negative ones; for fractional orders above 1 continued as -(-C)^a to negative C) and its
// derivative in C: real and continuous in C for every order.
double concentrationPower(double c, double a);
double concentrationPowerDerivative(double c, double a);

// Rate constant of a Chebyshev reaction at T and P; with dlnkdT, also d ln k/dT and
// d ln k/d ln P. phi holds nT + nP values, twice that for the derivatives.
double chebyshevRate(const ReactionData& r, double T, double P, double* phi,
                     double* dlnkdT = nullptr, double* dlnkdlnP = nullptr);

// What the derivatives with respect to the mixture's variables need beyond the kinetics'
// own state: the conditions of the last updateRatesOfProgress, the species' standard h/RT at
// T, and rho / W_k, the change of C_k with Y_k.
struct MixtureDerivativeState {
    double T, P;
    const double* h_RT;
    const double* rhoOverW;
};

class Kinetics {
public:
    Kinetics() = default;
    Kinetics(std::vector<ReactionData> reactions, std::size_t nSpecies);

    std::size_t nReactions() const { return kind_.size(); }
    const std::string& equation(std::size_t i) const { return reactions_[i].equation; }
    const ReactionData& reaction(std::size_t i) const { return reactions_[i]; }

    // Temperature-dependent rate constants and reverse factors; g_RT are the species'
    // standard Gibbs energies at T and 1 atm, possibly shifted by element potentials (which
    // cancel in every balanced reaction).
    void updateTemperature(double T, const double* g_RT);
    // Rate constants that depend on pressure, and the limits of the exchanges' reverse rate
    // constants (after updateTemperature at the same T).
    void updatePressure(double T, double P);
    // Rates of progress at the concentrations C [kmol/m^3] with total Ctot.
    void updateRatesOfProgress(const double* C, double Ctot);

    const double* fwdRatesOfProgress() const { return ropf_.data(); }
    const double* revRatesOfProgress() const { return ropr_.data(); }
    const double* netRatesOfProgress() const { return ropnet_.data(); }
    void getCreationRates(double* w) const;
    void getDestructionRates(double* w) const;
    void getNetProductionRates(double* w) const;
    // dw/dT at constant P and Y, dw/dP at constant T and Y, and dwdY[j * nSpecies + k] =
    // dw_k/dY_j at constant T, P and the other Y, at the state of the last
    // updateRatesOfProgress (see IdealGasMix::getNetProductionRatesDerivatives).
    void getNetProductionRateDerivatives(const MixtureDerivativeState& s, double* dwdT,
                                         double* dwdP, double* dwdY);

private:
    struct PlogLevel {
        double lnP;
        std::vector<Arrhenius> rates;
    };
    struct PlogData {
        std::size_t reaction;
        std::vector<PlogLevel> levels;
    };

    std::vector<ReactionData> reactions_;
    std::size_t nSpecies_ = 0;
    std::vector<RateKind> kind_;
    std::vector<double> kT_;          // rate constant part known from T (and P)
    std::vector<double> kf_;          // forward rate constants at the current state
    std::vector<double> reverseFactor_; // 1/Kc, zero for irreversible reactions
    // The reversible exchanges (two molecules on each side, no third body), the reverse factor
    // the rates use (1/Kc, lowered where k_f/Kc nears the collision ceiling) and the limit's
    // slope d ln(k_r used)/d ln(k_f/Kc) (1 far below the ceiling).
    std::vector<std::size_t> bimolecularExchange_;
    std::vector<double> usedReverseFactor_, reverseLimitSlope_;
    std::vector<double> deltaNu_;
    // Kc's pressure factor (RT/P_atm)^dnu of each reaction by class: dnu = 0, -1, +1,
    // irreversible (factor zero), other (in otherDeltaNu_)
    enum DeltaNuClass : unsigned char { DnuZero, DnuMinusOne, DnuPlusOne, Irreversible, DnuOther };
    std::vector<unsigned char> dnuClass_;
    std::vector<std::size_t> otherDeltaNu_;
    StoichRows reactants_, products_, orders_;
    // the sides again with the rows of irreversible reactions empty, for Kc and reverse rates
    StoichRows reversibleReactants_, reversibleProducts_;

    // Temperature-dependent Arrhenius expressions in one flat list: the elementary and
    // three-body rates (reaction arrheniusReaction_[m]), then the falloff high- and
    // low-pressure limits from highStart_ and lowStart_; those independent of T sit in kT_.
    // Expression m is arrA_[m] times the exponential of its temperature dependence
    // arrDependence_[m], one of the distinct pairs (arrB_, arrEaR_).
    std::vector<double> arrA_, arrK_;
    std::vector<std::size_t> arrDependence_;
    std::vector<double> arrB_, arrEaR_, arrExponent_, arrExp_;
    std::vector<std::size_t> arrheniusReaction_;
    std::size_t highStart_ = 0, lowStart_ = 0;

    // Third bodies (three-body and falloff reactions)
    std::vector<std::size_t> tbReaction_;
    std::vector<double> tbDefault_;
    StoichRows tbEfficiency_; // eff - default
    std::vector<double> tbM_;

    // Falloff reactions, indexed in the order of falloffReaction_
    std::vector<std::size_t> falloffReaction_;
    std::vector<std::size_t> falloffThirdBody_; // index into the third-body list
    std::vector<double> logFcent_;  // Troe
    // Troe reactions: falloff index, T3, T1, T2 and the weights of the three terms of Fcent
    std::vector<std::size_t> troeFalloff_;
    std::vector<double> troeT3_, troeT1_, troeT2_, troeWeight_, troeExponent_, troeTerm_;
    std::vector<double> sriBase_, sriScale_;

    std::vector<PlogData> plog_;
    std::vector<std::size_t> chebyshev_;

    std::vector<double> ropf_, ropr_, ropnet_;
    std::vector<double> chebyshevScratch_;
    // Concentrations and exp(g/RT) with the pad slot after the species
    std::vector<double> conc_, expGibbs_;
    std::vector<double> sideScratch_;
    double largestSide_ = 0.0; // largest sum of coefficients on one side of a reaction

    void addArrhenius(const Arrhenius& k);
    void addTroe(const ReactionData& r);
    void updateReverseFactors(double T, const double* g_RT);
    void limitReverseRates();
    void updateTroeCentres(double T);
    void sumProduction(const StoichRows& plus, const double* qPlus, const StoichRows& minus,
                       const double* qMinus, double sign, double* w) const;
    double k0(std::size_t j) const { return arrK_[lowStart_ + j]; }
    double kinf(std::size_t j) const { return arrK_[highStart_ + j]; }

    double falloffFactor(std::size_t j, double Pr) const;

    // Derivatives, in flat lists without loops per reaction: the net change of every species
    // in each reaction (rows of (k, nu) with the reaction of each entry); the distinct species
    // each rate of progress depends on (orders, reverse orders, colliders with their own
    // efficiency) with the reaction of each, and the slot of every row entry among them.
    std::vector<std::size_t> netStart_{0}, netSpecies_, netReaction_;
    std::vector<double> netNu_;
    std::vector<std::size_t> dependStart_{0}, dependSpecies_, slotReaction_;
    std::vector<std::size_t> orderSlot_, reverseSlot_, efficiencySlot_, efficiencyRow_;
    // Slots of the two entries of every row held as a pair (StoichRows::pairs); the spare slot
    // at the end of dqdC_ takes the pad and the rows of the general lists (extras, non-unit
    // amounts), which are differentiated entry by entry.
    std::vector<std::size_t> orderPairSlot_, reversePairSlot_, generalOrderRows_,
        generalReverseRows_;
    // dw/dC as a sparse product: entry dwdY[termOffset_[e]] (j * nSpecies + k) gets
    // termNu_[e] * dq/dC_j of slot termSlot_[e].
    std::vector<unsigned> termOffset_, termSlot_;
    std::vector<double> termNu_;
    // Scratch: dq_i/dC_j by slot (C_k apart, the total fixed); d ln k_f/dT and /dP at fixed
    // concentrations, dk_f/dM; row entries' values and their running products; the
    // concentration-weighted dw/dC; d log10 Fcent/dT by falloff reaction.
    std::vector<double> dqdC_, dlnkdT_, dlnkdP_, dkdM_, entryValue_, entryPrefix_,
        weightedRate_, logFcentSlope_;
    // Scratch by reaction: the forward and reverse concentration products, dq/dM (by third
    // body), Ctot dq/dCtot, sum_j C_j dq/dC_j, and dq/dT, dq/dP at constant P, Y and T, Y.
    std::vector<double> forwardProduct_, reverseProduct_, collisionSlope_, totalShare_,
        weightedSlope_, rateSlopeT_, rateSlopeP_;
    double ctot_ = 0.0; // total concentration of the last updateRatesOfProgress
    void indexDerivatives();
    void indexPairs(const StoichRows& rows, const std::vector<std::size_t>& slot,
                    std::vector<std::size_t>& pairSlot, std::vector<std::size_t>& general) const;
    void indexTargets();
    void rateConstantDerivatives(double T, double P);
    void falloffDerivatives(double T);
    void falloffSlopes(std::size_t j, double Pr, double T, double& dlnFdlnPr,
                       double& dlnFdT) const;
    void concentrationDerivatives();
    void rowDerivatives(const StoichRows& rows, std::size_t i,
                        const std::vector<std::size_t>& slot, double scale);
    double plogRate(const PlogData& d, double T, double lnP, double* dlnkdT,
                    double* dlnkdlnP) const;
};

} // namespace gas
