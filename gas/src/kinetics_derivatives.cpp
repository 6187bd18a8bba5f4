// Derivatives of the net production rates, analytic for every rate form. Each rate of
// progress q_i = k_f(T, P, M) prod C^order - k_f/Kc(T) prod C^nu'' is differentiated in the
// concentrations of the species it involves only (the third body M as its explicit
// efficiencies plus the default times the total), then the concentrations are mapped to the
// mixture's variables: with C_k = rho Y_k / W_k and rho = P Wbar / (R T), 1/Wbar = sum Y/W,
//   dC_k/dY_j = rho/W_j (delta_kj - C_k/Ctot),  dC_k/dT = -C_k/T,  dC_k/dP = C_k/P,
// and the total Ctot = P/(RT) does not change with Y.
#include <algorithm>
#include <cmath>
#include <map>

#include "kinetics.h"

namespace gas {
namespace {

constexpr double ln10 = 2.302585092994045684;
constexpr std::size_t none = static_cast<std::size_t>(-1);

// Slot of species k among the dependencies [begin, end) of a reaction, appended when new.
std::size_t slotOf(std::vector<std::size_t>& depend, std::size_t begin, std::size_t k)
{
    const auto it = std::find(depend.begin() + static_cast<std::ptrdiff_t>(begin), depend.end(), k);
    if (it != depend.end())
        return static_cast<std::size_t>(it - depend.begin());
    depend.push_back(k);
    return depend.size() - 1;
}

} // namespace

void Kinetics::indexDerivatives()
{
    const std::size_t n = kind_.size();
    std::vector<std::size_t> thirdBodyOf(n, none);
    for (std::size_t t = 0; t < tbReaction_.size(); ++t)
        thirdBodyOf[tbReaction_[t]] = t;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::map<std::size_t, double> nu;
        for (const auto& [k, a] : reactions_[i].products)
            nu[k] += a;
        for (const auto& [k, a] : reactions_[i].reactants)
            nu[k] -= a;
        for (const auto& [k, a] : nu) {
            if (a != 0.0) {
                netSpecies_.push_back(k);
                netNu_.push_back(a);
                netReaction_.push_back(i);
            }
        }
        netStart_.push_back(netSpecies_.size());

        const std::size_t begin = dependSpecies_.size();
        auto addSlots = [&](const StoichRows& rows, std::size_t row,
                            std::vector<std::size_t>& slot) {
            for (std::size_t m = rows.start[row]; m < rows.start[row + 1]; ++m)
                slot.push_back(slotOf(dependSpecies_, begin, rows.species[m]));
            longest = std::max(longest, rows.start[row + 1] - rows.start[row]);
        };
        addSlots(orders_, i, orderSlot_);
        addSlots(reversibleProducts_, i, reverseSlot_);
        if (const std::size_t t = thirdBodyOf[i]; t != none) {
            addSlots(tbEfficiency_, t, efficiencySlot_);
            efficiencyRow_.resize(efficiencySlot_.size(), t);
        }
        slotReaction_.resize(dependSpecies_.size(), i);
        dependStart_.push_back(dependSpecies_.size());
    }
    indexPairs(orders_, orderSlot_, orderPairSlot_, generalOrderRows_);
    indexPairs(reversibleProducts_, reverseSlot_, reversePairSlot_, generalReverseRows_);
    indexTargets();
    dqdC_.assign(dependSpecies_.size() + 1, 0.0); // and the spare slot
    for (auto* v : {&dlnkdT_, &dlnkdP_, &dkdM_, &forwardProduct_, &reverseProduct_, &totalShare_,
                    &weightedSlope_, &rateSlopeT_, &rateSlopeP_})
        v->assign(n, 0.0);
    collisionSlope_.assign(tbReaction_.size(), 0.0);
    entryValue_.assign(longest, 0.0);
    entryPrefix_.assign(longest + 1, 1.0);
    weightedRate_.assign(nSpecies_, 0.0);
    logFcentSlope_.assign(falloffReaction_.size(), 0.0);
}

// Slots of the pair entries of every row of one or two unit entries; the other rows take the
// spare slot there and are listed in general.
void Kinetics::indexPairs(const StoichRows& rows, const std::vector<std::size_t>& slot,
                          std::vector<std::size_t>& pairSlot,
                          std::vector<std::size_t>& general) const
{
    const std::size_t spare = dependSpecies_.size(), n = rows.unit.size();
    pairSlot.assign(2 * n, spare);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length = rows.start[i + 1] - rows.start[i];
        if (!rows.unit[i] || length > 2) {
            general.push_back(i);
            continue;
        }
        for (std::size_t m = 0; m < length; ++m)
            pairSlot[2 * i + m] = slot[rows.start[i] + m];
    }
}

// The terms nu_ki dq_i/dC_j of every reaction i and dependency j as (entry (j, k) of the
// matrix, slot of dq_i/dC_j, nu_ki).
void Kinetics::indexTargets()
{
    for (std::size_t i = 0; i < kind_.size(); ++i) {
        for (std::size_t d = dependStart_[i]; d < dependStart_[i + 1]; ++d) {
            for (std::size_t m = netStart_[i]; m < netStart_[i + 1]; ++m) {
                const std::size_t entry = dependSpecies_[d] * nSpecies_ + netSpecies_[m];
                termOffset_.push_back(static_cast<unsigned>(entry));
                termSlot_.push_back(static_cast<unsigned>(d));
                termNu_.push_back(netNu_[m]);
            }
        }
    }
}

// Adds scale times the derivative of the product of C^a over row i in each entry's
// concentration to that entry's slot in dqdC_.
void Kinetics::rowDerivatives(const StoichRows& rows, std::size_t i,
                              const std::vector<std::size_t>& slot, double scale)
{
    const std::size_t begin = rows.start[i], length = rows.start[i + 1] - begin;
    const bool unit = rows.unit[i];
    int negative = 0;
    for (std::size_t m = 0; m < length; ++m) {
        const double c = conc_[rows.species[begin + m]];
        entryValue_[m] = unit ? c : concentrationPower(c, rows.amount[begin + m]);
        negative += entryValue_[m] < 0.0;
        entryPrefix_[m + 1] = entryPrefix_[m] * entryValue_[m];
    }
    // the product of the entries after m, times scale and the guard's slope
    double suffix = scale * guardedSlope(entryPrefix_[length], negative);
    for (std::size_t m = length; m-- > 0;) {
        const std::size_t e = begin + m;
        const double slope =
            unit ? 1.0 : concentrationPowerDerivative(conc_[rows.species[e]], rows.amount[e]);
        dqdC_[slot[e]] += slope * entryPrefix_[m] * suffix;
        suffix *= entryValue_[m];
    }
}

// d ln F/d ln Pr and d ln F/dT at fixed Pr of the blending function of falloff reaction j
// (zero in ln Pr where falloffFactor holds log Pr at its floor).
void Kinetics::falloffSlopes(std::size_t j, double Pr, double T, double& dlnFdlnPr,
                             double& dlnFdT) const
{
    const ReactionData& r = reactions_[falloffReaction_[j]];
    dlnFdlnPr = dlnFdT = 0.0;
    if (r.form == FalloffForm::Lindemann)
        return;
    const bool floored = !(Pr > 1e-300);
    const double logPr = std::log(std::max(Pr, 1e-300)) / ln10;
    if (r.form == FalloffForm::Troe) {
        // log F = lF / (1 + f1^2), f1 = u / (n - 0.14 u), u = log Pr + c, c and n linear in lF
        const double lF = logFcent_[j];
        const double u = logPr - 0.4 - 0.67 * lF, n = 0.75 - 1.27 * lF;
        const double den = n - 0.14 * u, f1 = u / den, q = 1.0 + f1 * f1;
        const double dlogFdf1 = -2.0 * lF * f1 / (q * q);
        if (!floored)
            dlnFdlnPr = dlogFdf1 * n / (den * den);
        const double dlogFdlF = 1.0 / q + dlogFdf1 * (-0.67 * den + 1.1762 * u) / (den * den);
        dlnFdT = ln10 * dlogFdlF * logFcentSlope_[j];
        return;
    }
    // SRI: ln F = ln(d T^e) + X ln(base), X = 1 / (1 + log Pr^2)
    const double a = r.param[0], b = r.param[1], c = r.param[2], e = r.param[4];
    const double X = 1.0 / (1.0 + logPr * logPr), base = sriBase_[j];
    if (!floored)
        dlnFdlnPr = std::log(base) * (-2.0 * logPr * X * X) / ln10;
    const double dbase = a * b / (T * T) * std::exp(-b / T) - std::exp(-T / c) / c;
    dlnFdT = e / T + X * dbase / base;
}

// d ln k_f/dT and dk_f/dM of the falloff and chemically activated reactions, from
// k_f = k_inf Pr/(1 + Pr) F or k_0 F/(1 + Pr) with Pr = k_0 M / k_inf.
void Kinetics::falloffDerivatives(double T)
{
    for (std::size_t t = 0; t < troeFalloff_.size(); ++t) {
        const double* w = &troeWeight_[3 * t];
        const double* e = &troeTerm_[3 * t];
        const double Fcent = w[0] * e[0] + w[1] * e[1] + w[2] * e[2];
        const double slope = -w[0] * e[0] / troeT3_[t] - w[1] * e[1] / troeT1_[t]
                             + w[2] * e[2] * troeT2_[t] / (T * T);
        logFcentSlope_[troeFalloff_[t]] = slope / (Fcent * ln10);
    }
    auto lnSlope = [&](std::size_t m) {
        const std::size_t d = arrDependence_[m];
        return (arrB_[d] + arrEaR_[d] / T) / T;
    };
    for (std::size_t j = 0; j < falloffReaction_.size(); ++j) {
        const std::size_t i = falloffReaction_[j];
        const double M = tbM_[falloffThirdBody_[j]];
        const double Pr = k0(j) * M / kinf(j), F = falloffFactor(j, Pr);
        double D, dlnFdT;
        falloffSlopes(j, Pr, T, D, dlnFdT);
        const double slope0 = lnSlope(lowStart_ + j), slopeInf = lnSlope(highStart_ + j);
        if (kind_[i] == RateKind::Falloff) {
            dlnkdT_[i] = slopeInf + (1.0 / (1.0 + Pr) + D) * (slope0 - slopeInf) + dlnFdT;
            dkdM_[i] = k0(j) * F / (1.0 + Pr) * (1.0 / (1.0 + Pr) + D);
        } else {
            dlnkdT_[i] = slope0 + (D - Pr / (1.0 + Pr)) * (slope0 - slopeInf) + dlnFdT;
            dkdM_[i] = kf_[i] * (D != 0.0 ? D / M : 0.0) - kf_[i] * k0(j) / (kinf(j) * (1.0 + Pr));
        }
    }
}

// d ln k_f/dT and d ln k_f/dP at fixed concentrations and dk_f/dM, every reaction.
void Kinetics::rateConstantDerivatives(double T, double P)
{
    std::fill(dlnkdT_.begin(), dlnkdT_.end(), 0.0);
    std::fill(dlnkdP_.begin(), dlnkdP_.end(), 0.0);
    std::fill(dkdM_.begin(), dkdM_.end(), 0.0);
    for (std::size_t m = 0; m < highStart_; ++m) {
        const std::size_t d = arrDependence_[m];
        dlnkdT_[arrheniusReaction_[m]] = (arrB_[d] + arrEaR_[d] / T) / T;
    }
    for (std::size_t i : tbReaction_)
        if (kind_[i] == RateKind::ThreeBody)
            dkdM_[i] = kT_[i];
    falloffDerivatives(T);
    const double lnP = std::log(P);
    double dlnkdlnP;
    for (const PlogData& d : plog_) {
        plogRate(d, T, lnP, &dlnkdT_[d.reaction], &dlnkdlnP);
        dlnkdP_[d.reaction] = dlnkdlnP / P;
    }
    for (std::size_t i : chebyshev_) {
        chebyshevRate(reactions_[i], T, P, chebyshevScratch_.data(), &dlnkdT_[i], &dlnkdlnP);
        dlnkdP_[i] = dlnkdlnP / P;
    }
}

// dq_i/dC_j into dqdC_ (the total Ctot fixed), C_j dq_i/dC_j summed into weightedSlope_ and
// Ctot dq_i/dCtot into totalShare_.
void Kinetics::concentrationDerivatives()
{
    const std::size_t n = kind_.size();
    orders_.products(conc_.data(), forwardProduct_.data());
    reversibleProducts_.products(conc_.data(), reverseProduct_.data());
    std::fill(dqdC_.begin(), dqdC_.end(), 0.0);
    const double* C = conc_.data();
    const unsigned* fp = orders_.pairs.data();
    const unsigned* rp = reversibleProducts_.pairs.data();
    for (std::size_t i = 0; i < n; ++i) { // the pad's concentration is one
        const double fa = C[fp[2 * i]], fb = C[fp[2 * i + 1]], ra = C[rp[2 * i]], rb = C[rp[2 * i + 1]];
        const double kf = kf_[i] * guardedSlope(fa * fb, (fa < 0.0) + (fb < 0.0));
        const double kr = kf_[i] * usedReverseFactor_[i] * guardedSlope(ra * rb, (ra < 0.0) + (rb < 0.0));
        dqdC_[orderPairSlot_[2 * i]] += kf * fb;
        dqdC_[orderPairSlot_[2 * i + 1]] += kf * fa;
        dqdC_[reversePairSlot_[2 * i]] -= kr * rb;
        dqdC_[reversePairSlot_[2 * i + 1]] -= kr * ra;
    }
    for (std::size_t i : generalOrderRows_)
        rowDerivatives(orders_, i, orderSlot_, kf_[i]);
    for (std::size_t i : generalReverseRows_)
        rowDerivatives(reversibleProducts_, i, reverseSlot_, -kf_[i] * usedReverseFactor_[i]);
    for (std::size_t t = 0; t < tbReaction_.size(); ++t) {
        const std::size_t i = tbReaction_[t];
        const double products = forwardProduct_[i] - usedReverseFactor_[i] * reverseProduct_[i];
        collisionSlope_[t] = dkdM_[i] * products;
        totalShare_[i] = collisionSlope_[t] * tbDefault_[t] * ctot_;
    }
    for (std::size_t m = 0; m < efficiencySlot_.size(); ++m)
        dqdC_[efficiencySlot_[m]] += collisionSlope_[efficiencyRow_[m]] * tbEfficiency_.amount[m];
    std::fill(weightedSlope_.begin(), weightedSlope_.end(), 0.0);
    for (std::size_t d = 0; d + 1 < dqdC_.size(); ++d)
        weightedSlope_[slotReaction_[d]] += dqdC_[d] * C[dependSpecies_[d]];
}

void Kinetics::getNetProductionRateDerivatives(const MixtureDerivativeState& s, double* dwdT,
                                               double* dwdP, double* dwdY)
{
    const double invT = 1.0 / s.T, invP = 1.0 / s.P, invCtot = 1.0 / ctot_;
    const std::size_t n = kind_.size(), ns = nSpecies_;
    rateConstantDerivatives(s.T, s.P);
    concentrationDerivatives();
    // dq/dT and dq/dP at constant Y: at fixed C, then the concentrations' share
    // sum_j C_j dq/dC_j + Ctot dq/dCtot, scaling as P/T; d ln(1/Kc)/dT = (dnu - nu.h/RT)/T
    std::fill(rateSlopeT_.begin(), rateSlopeT_.end(), 0.0);
    for (std::size_t m = 0; m < netSpecies_.size(); ++m)
        rateSlopeT_[netReaction_[m]] += netNu_[m] * s.h_RT[netSpecies_[m]];
    for (std::size_t i = 0; i < n; ++i) {
        const double dlnrdT = (deltaNu_[i] - rateSlopeT_[i]) * invT;
        const double share = weightedSlope_[i] + totalShare_[i];
        rateSlopeT_[i] = dlnkdT_[i] * ropf_[i] - reverseLimitSlope_[i] * (dlnkdT_[i] + dlnrdT) * ropr_[i] - share * invT;
        rateSlopeP_[i] = dlnkdP_[i] * (ropf_[i] - reverseLimitSlope_[i] * ropr_[i]) + share * invP;
        weightedSlope_[i] *= invCtot; // now sum_j X_j dq/dC_j
    }
    std::fill(dwdT, dwdT + ns, 0.0);
    std::fill(dwdP, dwdP + ns, 0.0);
    std::fill(weightedRate_.begin(), weightedRate_.end(), 0.0);
    for (std::size_t m = 0; m < netSpecies_.size(); ++m) {
        const std::size_t i = netReaction_[m], k = netSpecies_[m];
        dwdT[k] += netNu_[m] * rateSlopeT_[i];
        dwdP[k] += netNu_[m] * rateSlopeP_[i];
        weightedRate_[k] += netNu_[m] * weightedSlope_[i];
    }
    // dw_k/dY_j = rho/W_j (dw_k/dC_j - sum_l X_l dw_k/dC_l): the dense second term first
    for (std::size_t j = 0; j < ns; ++j) {
        double* column = dwdY + j * ns;
        const double r = s.rhoOverW[j];
        for (std::size_t k = 0; k < ns; ++k)
            column[k] = -r * weightedRate_[k];
    }
    for (std::size_t d = 0; d + 1 < dqdC_.size(); ++d)
        dqdC_[d] *= s.rhoOverW[dependSpecies_[d]];
    for (std::size_t e = 0; e < termOffset_.size(); ++e)
        dwdY[termOffset_[e]] += termNu_[e] * dqdC_[termSlot_[e]];
}

} // namespace gas
