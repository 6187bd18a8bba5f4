#include "kinetics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "units.h"

namespace gas {
namespace {

double evaluate(const Arrhenius& k, double lnT, double invT)
{
    if (k.b == 0.0 && k.EaR == 0.0)
        return k.A;
    return k.A * std::exp(k.b * lnT - k.EaR * invT);
}

// exp(x) for |x| <= 708 to within one unit in the last place, in arithmetic that vectorises
// with the baseline instruction set: x = n ln 2 + r with n the integer nearest x / ln 2 (the
// rounding of adding 1.5 * 2^52, which leaves n in the low bits), exp(r) by its Taylor series
// to r^13 (remainder below 1e-17 for |r| <= ln2 / 2), 2^n added to the exponent bits.
inline double expNear(double x)
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2hi = 6.93147180369123816490e-01; // n ln2hi is exact
    constexpr double ln2lo = 1.90821492927058770002e-10;
    constexpr double shift = 6755399441055744.0;
    const double t = x * log2e + shift;
    const double n = t - shift;
    const double r = (x - n * ln2hi) - n * ln2lo;
    constexpr double inverseFactorial[] = {1.0 / 6227020800.0, 1.0 / 479001600.0,
                                           1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                                           1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0,
                                           1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0};
    double p = inverseFactorial[0];
    for (std::size_t j = 1; j < 14; ++j)
        p = p * r + inverseFactorial[j];
    std::uint64_t tBits, shiftBits, pBits;
    std::memcpy(&tBits, &t, sizeof t);
    std::memcpy(&shiftBits, &shift, sizeof shift);
    std::memcpy(&pBits, &p, sizeof p);
    pBits += (tBits - shiftBits) << 52;
    double y;
    std::memcpy(&y, &pBits, sizeof y);
    return y;
}

// y = exp(x) elementwise (y apart from x); the rare entries beyond the range of expNear, and
// NaN, by std::exp

void expOfEach(const double* x, double* y, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        y[i] = expNear(x[i]);
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::fabs(x[i]) <= 708.0))
            y[i] = std::exp(x[i]);
}

// An order a < 1 has an unbounded slope at c = 0, which stalls Newton iterations wherever a
// species vanishes, and no real value for the small negative concentrations integrators
// produce. Below c0 the power is replaced by the quartic that meets c^a with its slope and
// curvature at c0 and starts at 0 with the slope c0^(a-1), continued linearly to negative c. A
// join with the slope only (a cubic) left the curvature jumping forty-fold for a = 0.1 right
// where a flame's fuel runs out, and the integrator paid for it in steps.
constexpr double kFractionalOrderScale = 1e-6; // c0 [kmol/m^3], about 1e-4 of a flame gas

// Coefficients of t^2, t^3 and t^4 of the join t + t^2 (alpha + beta t + gamma t^2), t = c/c0,
// that meets t^a with its value, slope and curvature at t = 1.
struct JoinTag {
    double alpha, beta, gamma;
};
JoinTag join(double a)
{
    return {-0.5 * (a - 1.0) * (6.0 - a), (a - 1.0) * (5.0 - a), 0.5 * (a - 1.0) * (a - 4.0)};
}

// A fractional order a > 1 has no real power of a negative concentration either; there the
// power is continued as an odd function, -(-c)^a, which meets c^a at 0 with their common slope 0
// (C1), and, like the continuation of the orders below 1, lets a negative amount be restored.
bool oddContinuation(double c, double a)
{
    return c < 0.0 && a > 1.0 && a != std::floor(a);
}

// Product of C_k^a over one row.
double concentrationProduct(const StoichRows& rows, std::size_t i, const double* C)
{
    double p = 1.0;
    int negative = 0;
    const std::size_t end = rows.start[i + 1];
    for (std::size_t n = rows.start[i]; n < end; ++n) {
        const double c = C[rows.species[n]];
        const double f = rows.unit[i] ? c : concentrationPower(c, rows.amount[n]);
        negative += f < 0.0;
        p *= f;
    }
    return guardedProduct(p, negative);
}

// Chebyshev polynomials T_0..T_{n-1} at x, and their derivatives when dphi is given
void chebyshevPolynomials(double x, std::size_t n, double* phi, double* dphi)
{
    phi[0] = 1.0;
    if (n > 1)
        phi[1] = x;
    for (std::size_t i = 2; i < n; ++i)
        phi[i] = 2.0 * x * phi[i - 1] - phi[i - 2];
    if (!dphi)
        return;
    dphi[0] = 0.0;
    if (n > 1)
        dphi[1] = 1.0;
    for (std::size_t i = 2; i < n; ++i)
        dphi[i] = 2.0 * phi[i - 1] + 2.0 * x * dphi[i - 1] - dphi[i - 2];
}

// sum over t, p of c_tp a_t b_p
double chebyshevSum(const ReactionData& r, const double* a, const double* b)
{
    double sum = 0.0;
    for (std::size_t t = 0; t < r.nT; ++t)
        for (std::size_t p = 0; p < r.nP; ++p)
            sum += r.chebyshev[t * r.nP + p] * a[t] * b[p];
    return sum;
}

} // namespace

double concentrationPower(double c, double a)
{
    if (oddContinuation(c, a))
        return -std::pow(-c, a);
    if (!(a < 1.0 && a != 0.0) || c >= kFractionalOrderScale)
        return std::pow(c, a);
    const double t = c / kFractionalOrderScale;
    const JoinTag j = join(a);
    const double shape = t > 0.0 ? t + t * t * (j.alpha + t * (j.beta + t * j.gamma)) : t;
    return std::pow(kFractionalOrderScale, a) * shape;
}

double concentrationPowerDerivative(double c, double a)
{
    if (a == 0.0)
        return 0.0;
    if (oddContinuation(c, a))
        return a * std::pow(-c, a - 1.0);
    if (!(a < 1.0) || c >= kFractionalOrderScale)
        return a * std::pow(c, a - 1.0);
    const double t = c / kFractionalOrderScale;
    const JoinTag j = join(a);
    const double slope = t > 0.0 ? 1.0 + t * (2.0 * j.alpha + t * (3.0 * j.beta + t * 4.0 * j.gamma)) : 1.0;
    return std::pow(kFractionalOrderScale, a - 1.0) * slope;
}

double chebyshevRate(const ReactionData& r, double T, double P, double* phi, double* dlnkdT,
                     double* dlnkdlnP)
{
    constexpr double ln10 = 2.302585092994045684;
    const double Tscale = 1.0 / r.Tmax - 1.0 / r.Tmin;
    const double Tr = (2.0 / T - 1.0 / r.Tmin - 1.0 / r.Tmax) / Tscale;
    const double lPmin = std::log10(r.Pmin), lPmax = std::log10(r.Pmax);
    const double Pr = (2.0 * std::log10(P) - lPmin - lPmax) / (lPmax - lPmin);
    double* phiT = phi;
    double* phiP = phi + r.nT;
    double* dphiT = dlnkdT ? phi + r.nT + r.nP : nullptr;
    double* dphiP = dlnkdT ? dphiT + r.nT : nullptr;
    chebyshevPolynomials(Tr, r.nT, phiT, dphiT);
    chebyshevPolynomials(Pr, r.nP, phiP, dphiP);
    if (dlnkdT) {
        // d ln k = ln10 d log10 k; dTr/dT = -2 / (T^2 Tscale), dPr/d ln P = 2 / (ln10 range)
        *dlnkdT = ln10 * chebyshevSum(r, dphiT, phiP) * (-2.0 / (T * T * Tscale));
        *dlnkdlnP = chebyshevSum(r, phiT, dphiP) * 2.0 / (lPmax - lPmin);
    }
    return std::pow(10.0, chebyshevSum(r, phiT, phiP));
}

void StoichRows::addRow(const SpeciesAmounts& row)
{
    bool allUnit = true;
    for (const auto& [k, a] : row) {
        if (a == std::floor(a) && a >= 1.0 && a <= 4.0) {
            for (int n = 0; n < static_cast<int>(a); ++n) {
                species.push_back(k);
                amount.push_back(1.0);
            }
        } else {
            allUnit = false;
            species.push_back(k);
            amount.push_back(a);
        }
    }
    start.push_back(species.size());
    unit.push_back(allUnit);
}

void StoichRows::index(std::size_t nSpecies)
{
    const std::size_t n = unit.size();
    const auto padSlot = static_cast<unsigned>(nSpecies);
    pairs.assign(2 * n, padSlot);
    extras.clear();
    irregular.clear();
    std::vector<std::vector<unsigned>> rowsOf(nSpecies);
    for (std::size_t i = 0; i < n; ++i) {
        if (!unit[i]) {
            irregular.push_back(i);
            continue;
        }
        for (std::size_t m = start[i]; m < start[i + 1]; ++m) {
            const auto k = static_cast<unsigned>(species[m]);
            if (m - start[i] < 2)
                pairs[2 * i + (m - start[i])] = k;
            else
                extras.emplace_back(i, k);
            rowsOf[k].push_back(static_cast<unsigned>(i));
        }
    }
    speciesStart.assign(1, 0);
    speciesRows.clear();
    for (const auto& rows : rowsOf) {
        speciesRows.insert(speciesRows.end(), rows.begin(), rows.end());
        speciesStart.push_back(speciesRows.size());
    }
}

void StoichRows::products(const double* x, double* out) const
{
    const std::size_t n = unit.size();
    const unsigned* p = pairs.data();
    for (std::size_t i = 0; i < n; ++i) {
        const double a = x[p[2 * i]], b = x[p[2 * i + 1]];
        out[i] = guardedProduct(a * b, (a < 0.0) + (b < 0.0));
    }
    std::size_t taken = n; // rows of three or more entries, each once
    for (const auto& extra : extras)
        if (extra.first != taken)
            out[taken = extra.first] = concentrationProduct(*this, extra.first, x);
    for (std::size_t i : irregular)
        out[i] = concentrationProduct(*this, i, x);
}

void StoichRows::scatter(const double* q, double sign, double* w) const
{
    const std::size_t nSpecies = speciesStart.size() - 1;
    for (std::size_t k = 0; k < nSpecies; ++k) {
        double sum = 0.0;
        for (std::size_t m = speciesStart[k]; m < speciesStart[k + 1]; ++m)
            sum += q[speciesRows[m]];
        w[k] += sign * sum;
    }
    for (std::size_t i : irregular)
        for (std::size_t m = start[i]; m < start[i + 1]; ++m)
            w[species[m]] += sign * amount[m] * q[i];
}

void Kinetics::addArrhenius(const Arrhenius& k)
{
    arrA_.push_back(k.A);
    std::size_t d = 0;
    while (d < arrB_.size() && !(arrB_[d] == k.b && arrEaR_[d] == k.EaR))
        ++d;
    if (d == arrB_.size()) {
        arrB_.push_back(k.b);
        arrEaR_.push_back(k.EaR);
    }
    arrDependence_.push_back(d);
}

Kinetics::Kinetics(std::vector<ReactionData> reactions, std::size_t nSpecies)
    : reactions_(std::move(reactions)), nSpecies_(nSpecies)
{
    const std::size_t n = reactions_.size();
    kT_.assign(n, 0.0);
    std::vector<Arrhenius> high, low;
    for (std::size_t i = 0; i < n; ++i) {
        const ReactionData& r = reactions_[i];
        kind_.push_back(r.kind);
        reactants_.addRow(r.reactants);
        products_.addRow(r.products);
        const SpeciesAmounts none;
        reversibleReactants_.addRow(r.reversible ? r.reactants : none);
        reversibleProducts_.addRow(r.reversible ? r.products : none);
        orders_.addRow(r.orders);
        double dnu = 0.0;
        for (const auto& e : r.products)
            dnu += e.second;
        for (const auto& e : r.reactants)
            dnu -= e.second;
        deltaNu_.push_back(dnu);
        DeltaNuClass c = !r.reversible ? Irreversible : dnu == 0.0 ? DnuZero
                       : dnu == -1.0 ? DnuMinusOne : dnu == 1.0 ? DnuPlusOne : DnuOther;
        if (c == DnuOther)
            otherDeltaNu_.push_back(i);
        dnuClass_.push_back(c);
        bool twoEachSide = true;
        for (const SpeciesAmounts* side : {&r.reactants, &r.products}) {
            double sum = 0.0;
            for (const auto& e : *side)
                sum += e.second;
            largestSide_ = std::max(largestSide_, sum);
            twoEachSide = twoEachSide && sum == 2.0;
        }
        const bool thirdBody = r.kind == RateKind::ThreeBody || r.kind == RateKind::Falloff
                               || r.kind == RateKind::ChemicallyActivated;
        if (r.reversible && !thirdBody && twoEachSide)
            bimolecularExchange_.push_back(i);

        const bool falloff = r.kind == RateKind::Falloff || r.kind == RateKind::ChemicallyActivated;
        if (r.kind == RateKind::Elementary || r.kind == RateKind::ThreeBody) {
            if (r.rate.b == 0.0 && r.rate.EaR == 0.0) {
                kT_[i] = r.rate.A;
            } else {
                addArrhenius(r.rate);
                arrheniusReaction_.push_back(i);
            }
        }
        if (r.kind == RateKind::ThreeBody || falloff) {
            SpeciesAmounts rel;
            for (const auto& [k, eff] : r.efficiencies)
                rel.emplace_back(k, eff - r.defaultEfficiency);
            if (falloff)
                falloffThirdBody_.push_back(tbReaction_.size());
            tbReaction_.push_back(i);
            tbDefault_.push_back(r.defaultEfficiency);
            tbEfficiency_.addRow(rel);
        }
        if (falloff) {
            falloffReaction_.push_back(i);
            high.push_back(r.rate);
            low.push_back(r.low);
            if (r.form == FalloffForm::Troe)
                addTroe(r);
        }
        if (r.kind == RateKind::Plog) {
            PlogData d{i, {}};
            for (const auto& [P, k] : r.plog) {
                if (d.levels.empty() || std::log(P) != d.levels.back().lnP)
                    d.levels.push_back(PlogLevel{std::log(P), {}});
                d.levels.back().rates.push_back(k);
            }
            plog_.push_back(std::move(d));
        }
        if (r.kind == RateKind::Chebyshev) {
            chebyshev_.push_back(i);
            chebyshevScratch_.resize(std::max(chebyshevScratch_.size(), 2 * (r.nT + r.nP)));
        }
    }
    highStart_ = arrA_.size();
    for (const Arrhenius& k : high)
        addArrhenius(k);
    lowStart_ = arrA_.size();
    for (const Arrhenius& k : low)
        addArrhenius(k);
    arrK_.assign(arrA_.size(), 0.0);
    arrExponent_.assign(arrB_.size(), 0.0);
    arrExp_.assign(arrB_.size(), 0.0);
    for (StoichRows* rows :
         {&reactants_, &products_, &orders_, &reversibleReactants_, &reversibleProducts_})
        rows->index(nSpecies_);
    conc_.assign(nSpecies_ + 1, 1.0);
    expGibbs_.assign(nSpecies_ + 1, 1.0);
    sideScratch_.assign(n, 0.0);
    kf_.assign(n, 0.0);
    reverseFactor_.assign(n, 0.0);
    usedReverseFactor_.assign(n, 0.0);
    reverseLimitSlope_.assign(n, 1.0);
    tbM_.assign(tbReaction_.size(), 0.0);
    const std::size_t nf = falloffReaction_.size();
    logFcent_.assign(nf, 0.0);
    troeExponent_.assign(3 * troeFalloff_.size(), 0.0);
    troeTerm_.assign(3 * troeFalloff_.size(), 0.0);
    sriBase_.assign(nf, 1.0);
    sriScale_.assign(nf, 1.0);
    ropf_.assign(n, 0.0);
    ropr_.assign(n, 0.0);
    ropnet_.assign(n, 0.0);
    indexDerivatives();
}

// 1/Kc = exp(sum nu g/RT) (RT / P_atm)^dnu. With moderate g/RT the exponentials are taken once
// per species and multiplied per reaction; otherwise once per reaction, safe from overflow.
void Kinetics::updateReverseFactors(double T, const double* g_RT)
{
    double largest = 0.0;
    for (std::size_t k = 0; k < nSpecies_; ++k)
        largest = std::max(largest, std::fabs(g_RT[k]));
    const double RT_P = GasConstant * T / OneAtm, lnRT_P = std::log(RT_P);
    const std::size_t n = kind_.size();
    if (largest * largestSide_ < 600.0) {
        expOfEach(g_RT, expGibbs_.data(), nSpecies_);
        reversibleProducts_.products(expGibbs_.data(), reverseFactor_.data());
        reversibleReactants_.products(expGibbs_.data(), sideScratch_.data());
        const double pressureFactor[] = {1.0, 1.0 / RT_P, RT_P, 0.0, 1.0};
        for (std::size_t i = 0; i < n; ++i)
            reverseFactor_[i] = reverseFactor_[i] / sideScratch_[i] * pressureFactor[dnuClass_[i]];
        for (std::size_t i : otherDeltaNu_)
            reverseFactor_[i] *= std::exp(deltaNu_[i] * lnRT_P);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (dnuClass_[i] == Irreversible) {
            reverseFactor_[i] = 0.0;
            continue;
        }
        double dG = 0.0;
        for (std::size_t m = products_.start[i]; m < products_.start[i + 1]; ++m)
            dG += products_.amount[m] * g_RT[products_.species[m]];
        for (std::size_t m = reactants_.start[i]; m < reactants_.start[i + 1]; ++m)
            dG -= reactants_.amount[m] * g_RT[reactants_.species[m]];
        reverseFactor_[i] = std::exp(dG + deltaNu_[i] * lnRT_P);
    }
}

// No bimolecular rate constant exceeds the rate of collisions (about 3e14 cm^3/(mol s)), but the
// reverse k_f/Kc of an exchange A + B <=> C + D can, where the forward rate has an activation
// energy below the reaction's endothermicity: AramcoMech 1.3's C2H3 + IC4H9O2H (the reverse of a
// reaction 25 kcal/mol uphill given Ea = 6 kcal/mol) reaches 7e26 cm^3/(mol s) at 250 K, so that
// traces of the two react within 1e-15 s and an implicit integrator's Newton iterations stall in
// cold gas. Such a reverse rate constant k is taken as k / (1 + (k/K)^8)^(1/8), with the ceiling K
// far above any collision rate: unchanged to 1e-9 below K/10.
constexpr double kReverseCeiling = 1e14; // m^3/(kmol s), 1e17 cm^3/(mol s)

void Kinetics::limitReverseRates()
{
    std::copy(reverseFactor_.begin(), reverseFactor_.end(), usedReverseFactor_.begin());
    for (std::size_t i : bimolecularExchange_) {
        const double ratio = kT_[i] * reverseFactor_[i] / kReverseCeiling;
        if (!(ratio > 1e-3)) {
            reverseLimitSlope_[i] = 1.0;
            continue;
        }
        // In the smaller of the ratio and its inverse, free of overflow however far k passes K.
        const double s = ratio > 1.0 ? 1.0 / ratio : ratio, s2 = s * s, s8 = (s2 * s2) * (s2 * s2);
        const double bend = std::pow(1.0 + s8, 0.125);
        usedReverseFactor_[i] = ratio > 1.0 ? kReverseCeiling / kT_[i] / bend : reverseFactor_[i] / bend;
        reverseLimitSlope_[i] = (ratio > 1.0 ? s8 : 1.0) / (1.0 + s8);
    }
}

void Kinetics::updateTemperature(double T, const double* g_RT)
{
    const double lnT = std::log(T), invT = 1.0 / T;
    const std::size_t nd = arrB_.size();
    for (std::size_t d = 0; d < nd; ++d)
        arrExponent_[d] = arrB_[d] * lnT - arrEaR_[d] * invT;
    expOfEach(arrExponent_.data(), arrExp_.data(), nd);
    for (std::size_t m = 0; m < arrA_.size(); ++m)
        arrK_[m] = arrA_[m] * arrExp_[arrDependence_[m]];
    for (std::size_t m = 0; m < highStart_; ++m)
        kT_[arrheniusReaction_[m]] = arrK_[m];
    updateReverseFactors(T, g_RT);
    updateTroeCentres(T);
    for (std::size_t j = 0; j < falloffReaction_.size(); ++j) {
        const ReactionData& r = reactions_[falloffReaction_[j]];
        if (r.form == FalloffForm::SRI) {
            sriBase_[j] = r.param[0] * std::exp(-r.param[1] * invT) + std::exp(-T / r.param[2]);
            sriScale_[j] = r.param[3] * std::pow(T, r.param[4]);
        }
    }
}

// Fcent = (1 - A) exp(-T/T3) + A exp(-T/T1) + exp(-T2/T), the exponentials of all Troe
// reactions in one pass; a term that is absent has weight zero and exponent zero.
void Kinetics::updateTroeCentres(double T)
{
    const std::size_t nt = troeFalloff_.size();
    for (std::size_t t = 0; t < nt; ++t) {
        troeExponent_[3 * t] = -T / troeT3_[t];
        troeExponent_[3 * t + 1] = -T / troeT1_[t];
        troeExponent_[3 * t + 2] = -troeT2_[t] / T;
    }
    expOfEach(troeExponent_.data(), troeTerm_.data(), 3 * nt);
    for (std::size_t t = 0; t < nt; ++t) {
        const double* w = &troeWeight_[3 * t];
        const double* e = &troeTerm_[3 * t];
        logFcent_[troeFalloff_[t]] = std::log10(w[0] * e[0] + w[1] * e[1] + w[2] * e[2]);
    }
}

void Kinetics::addTroe(const ReactionData& r)
{
    const double A = r.param[0], T3 = r.param[1], T1 = r.param[2], T2 = r.param[3];
    constexpr double inf = std::numeric_limits<double>::infinity();
    // A vanishing T3 or T1 drops its term (the limit of exp(-T/T3) as T3 -> 0+).
    troeFalloff_.push_back(falloffReaction_.size() - 1);
    troeT3_.push_back(T3 != 0.0 ? T3 : inf);
    troeT1_.push_back(T1 != 0.0 ? T1 : inf);
    troeT2_.push_back(r.troeHasT2 ? T2 : 0.0);
    troeWeight_.insert(troeWeight_.end(), {T3 != 0.0 ? 1.0 - A : 0.0, T1 != 0.0 ? A : 0.0,
                                           r.troeHasT2 ? 1.0 : 0.0});
}

void Kinetics::updatePressure(double T, double P)
{
    if (!plog_.empty() || !chebyshev_.empty()) {
        const double lnP = std::log(P);
        for (const PlogData& d : plog_)
            kT_[d.reaction] = plogRate(d, T, lnP, nullptr, nullptr);
        for (std::size_t i : chebyshev_)
            kT_[i] = chebyshevRate(reactions_[i], T, P, chebyshevScratch_.data());
    }
    // An exchange has no third body: its forward rate constant, and with it the limit of its
    // reverse, is known once T and P are, not only with the concentrations.
    limitReverseRates();
}

// Rate of a PLOG reaction: the sum of the expressions of the level, interpolated in ln k
// against ln P between the levels about P, constant beyond them. With dlnkdT, also d ln k/dT
// and d ln k/d ln P.
double Kinetics::plogRate(const PlogData& d, double T, double lnP, double* dlnkdT,
                          double* dlnkdlnP) const
{
    const double lnT = std::log(T), invT = 1.0 / T;
    auto levelRate = [&](const PlogLevel& l, double& dkdT) {
        double k = 0.0;
        dkdT = 0.0;
        for (const Arrhenius& a : l.rates) {
            const double ka = evaluate(a, lnT, invT);
            k += ka;
            dkdT += ka * (a.b + a.EaR * invT) * invT;
        }
        return k;
    };
    const auto& L = d.levels;
    std::size_t hi = 0;
    while (hi < L.size() && L[hi].lnP < lnP)
        ++hi;
    double k, dkdT, slope = 0.0, dlnk;
    if (hi == 0 || hi == L.size()) {
        k = levelRate(hi == 0 ? L.front() : L.back(), dkdT); // the rate of the nearest level
        dlnk = dkdT / k;
    } else {
        double d1, d2;
        const double k1 = levelRate(L[hi - 1], d1), k2 = levelRate(L[hi], d2);
        const double w = (lnP - L[hi - 1].lnP) / (L[hi].lnP - L[hi - 1].lnP);
        k = std::exp(std::log(k1) + w * (std::log(k2) - std::log(k1)));
        dlnk = (1.0 - w) * d1 / k1 + w * d2 / k2;
        slope = (std::log(k2) - std::log(k1)) / (L[hi].lnP - L[hi - 1].lnP);
    }
    if (dlnkdT) {
        *dlnkdT = dlnk;
        *dlnkdlnP = slope;
    }
    return k;
}

double Kinetics::falloffFactor(std::size_t j, double Pr) const
{
    const FalloffForm form = reactions_[falloffReaction_[j]].form;
    if (form == FalloffForm::Lindemann)
        return 1.0;
    constexpr double ln10 = 2.302585092994045684;
    const double logPr = std::log(std::max(Pr, 1e-300)) / ln10;
    if (form == FalloffForm::Troe) {
        const double lF = logFcent_[j];
        const double c = -0.4 - 0.67 * lF;
        const double nn = 0.75 - 1.27 * lF;
        const double f1 = (logPr + c) / (nn - 0.14 * (logPr + c));
        return std::exp(ln10 * lF / (1.0 + f1 * f1));
    }
    const double X = 1.0 / (1.0 + logPr * logPr);
    return sriScale_[j] * std::pow(sriBase_[j], X);
}

void Kinetics::updateRatesOfProgress(const double* C, double Ctot)
{
    const std::size_t n = kind_.size();
    std::copy(C, C + nSpecies_, conc_.begin());
    ctot_ = Ctot;
    std::copy(kT_.begin(), kT_.end(), kf_.begin());
    for (std::size_t t = 0; t < tbReaction_.size(); ++t) {
        double M = tbDefault_[t] * Ctot;
        for (std::size_t m = tbEfficiency_.start[t]; m < tbEfficiency_.start[t + 1]; ++m)
            M += tbEfficiency_.amount[m] * C[tbEfficiency_.species[m]];
        tbM_[t] = M;
        if (kind_[tbReaction_[t]] == RateKind::ThreeBody)
            kf_[tbReaction_[t]] *= M;
    }
    for (std::size_t j = 0; j < falloffReaction_.size(); ++j) {
        const double Pr = k0(j) * tbM_[falloffThirdBody_[j]] / kinf(j);
        const double F = falloffFactor(j, Pr);
        const std::size_t i = falloffReaction_[j];
        kf_[i] = kind_[i] == RateKind::Falloff ? kinf(j) * (Pr / (1.0 + Pr)) * F
                                               : k0(j) * (1.0 / (1.0 + Pr)) * F;
    }
    orders_.products(conc_.data(), ropf_.data());
    reversibleProducts_.products(conc_.data(), ropr_.data());
    for (std::size_t i = 0; i < n; ++i) {
        const double k = kf_[i];
        ropf_[i] *= k;
        ropr_[i] = k * usedReverseFactor_[i] * ropr_[i] + 0.0; // + 0: no -0 from irreversible ones
        ropnet_[i] = ropf_[i] - ropr_[i];
    }
}

// w = plus rows scattered with qPlus, then minus rows with sign * qMinus
void Kinetics::sumProduction(const StoichRows& plus, const double* qPlus, const StoichRows& minus,
                             const double* qMinus, double sign, double* w) const
{
    std::fill(w, w + nSpecies_, 0.0);
    plus.scatter(qPlus, 1.0, w);
    minus.scatter(qMinus, sign, w);
}

void Kinetics::getCreationRates(double* w) const
{
    sumProduction(products_, ropf_.data(), reactants_, ropr_.data(), 1.0, w);
}

void Kinetics::getDestructionRates(double* w) const
{
    sumProduction(reactants_, ropf_.data(), products_, ropr_.data(), 1.0, w);
}

void Kinetics::getNetProductionRates(double* w) const
{
    sumProduction(products_, ropnet_.data(), reactants_, ropnet_.data(), -1.0, w);
}

} // namespace gas
