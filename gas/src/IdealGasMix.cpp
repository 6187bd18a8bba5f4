#include "gas/IdealGasMix.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kinetics.h"
#include "mechanism.h"
#include "thermo.h"
#include "units.h"

namespace gas {

struct IdealGasMix::Impl {
    Mechanism mech;
    ThermoTable thermo;
    Kinetics kinetics;
    std::size_t nsp = 0;
    std::vector<double> mw, invMw;

    // State: temperature, density and mass fractions; pressure follows from them.
    double T = 300.0;
    double rho = 0.0;
    double mmw = 0.0;
    std::vector<double> Y, X;
    unsigned long stamp = 1; // changes with every state change

    // Caches keyed on temperature (thermo, rate constants), pressure and the state stamp.
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    mutable double thermoT = unset;
    mutable std::vector<double> cp_R, h_RT, s_R, g_RT;
    double rateT = unset, rateP = unset;
    // g/RT less its least-squares fit by element potentials: smaller numbers with the same
    // reaction differences; projection_ (elements x species) gives the potentials.
    std::vector<double> projection, gShifted, potentials, atomMatrix; // atomMatrix[k*nel+m]
    std::size_t nel = 0;
    unsigned long ropStamp = 0;
    std::vector<double> C;
    std::vector<double> rhoOverW; // rho / W_k, for the rate derivatives

    void updateThermo() const
    {
        if (T != thermoT) {
            thermo.evaluate(T, cp_R.data(), h_RT.data(), s_R.data(), g_RT.data());
            thermoT = T;
        }
    }

    double pressure() const { return rho * GasConstant * T / mmw; }

    // Mole fractions and mean molecular weight from the mass fractions as they stand.
    void fromMassFractions()
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < nsp; ++k)
            sum += Y[k] * invMw[k];
        mmw = 1.0 / sum;
        for (std::size_t k = 0; k < nsp; ++k)
            X[k] = Y[k] * invMw[k] * mmw;
        ++stamp;
    }

    void fromMoleFractions(const double* x, double norm)
    {
        double w = 0.0;
        for (std::size_t k = 0; k < nsp; ++k)
            w += x[k] * mw[k];
        for (std::size_t k = 0; k < nsp; ++k) {
            X[k] = x[k] / norm;
            Y[k] = x[k] * mw[k] / w;
        }
        mmw = w / norm;
        ++stamp;
    }


    void updateRates()
    {
        if (ropStamp == stamp)
            return;
        const double P = pressure();
        if (T != rateT) {
            updateThermo();
            shiftGibbs();
            kinetics.updateTemperature(T, gShifted.data());
        }
        if (T != rateT || P != rateP)
            kinetics.updatePressure(T, P);
        rateT = T;
        rateP = P;
        double ctot = 0.0;
        for (std::size_t k = 0; k < nsp; ++k) {
            C[k] = rho * Y[k] * invMw[k];
            ctot += C[k];
        }
        kinetics.updateRatesOfProgress(C.data(), ctot);
        ropStamp = stamp;
    }

    double atoms(std::size_t k, std::size_t m) const
    {
        const auto& comp = mech.species[k].composition;
        const auto it = comp.find(mech.elements[m]);
        return it == comp.end() ? 0.0 : it->second;
    }

    void buildProjection();

    void shiftGibbs()
    {
        for (std::size_t m = 0; m < nel; ++m) {
            double lam = 0.0;
            for (std::size_t k = 0; k < nsp; ++k)
                lam += projection[m * nsp + k] * g_RT[k];
            potentials[m] = lam;
        }
        for (std::size_t k = 0; k < nsp; ++k) {
            double g = g_RT[k];
            for (std::size_t m = 0; m < nel; ++m)
                g -= atomMatrix[k * nel + m] * potentials[m];
            gShifted[k] = g;
        }
    }

    double meanX(const std::vector<double>& v) const
    {
        double s = 0.0;
        for (std::size_t k = 0; k < nsp; ++k)
            s += X[k] * v[k];
        return s;
    }
};

// projection = (A^T A + small I)^-1 A^T with A[k][m] the atoms of element m in species k;
// the small ridge keeps an element that no species holds at potential zero.
void IdealGasMix::Impl::buildProjection()
{
    nel = mech.elements.size();
    const std::size_t w = nel + nsp; // augmented [A^T A | A^T]
    std::vector<double> a(nel * w, 0.0);
    for (std::size_t i = 0; i < nel; ++i) {
        for (std::size_t j = 0; j < nel; ++j)
            for (std::size_t k = 0; k < nsp; ++k)
                a[i * w + j] += atoms(k, i) * atoms(k, j);
        a[i * w + i] += 1e-10;
        for (std::size_t k = 0; k < nsp; ++k)
            a[i * w + nel + k] = atoms(k, i);
    }
    for (std::size_t c = 0; c < nel; ++c) { // Gauss-Jordan with partial pivoting
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < nel; ++r)
            if (std::fabs(a[r * w + c]) > std::fabs(a[piv * w + c]))
                piv = r;
        for (std::size_t j = 0; j < w; ++j)
            std::swap(a[c * w + j], a[piv * w + j]);
        const double d = a[c * w + c];
        for (std::size_t j = 0; j < w; ++j)
            a[c * w + j] /= d;
        for (std::size_t r = 0; r < nel; ++r) {
            if (r == c)
                continue;
            const double f = a[r * w + c];
            for (std::size_t j = 0; j < w; ++j)
                a[r * w + j] -= f * a[c * w + j];
        }
    }
    projection.assign(nel * nsp, 0.0);
    for (std::size_t i = 0; i < nel; ++i)
        for (std::size_t k = 0; k < nsp; ++k)
            projection[i * nsp + k] = a[i * w + nel + k];
    potentials.assign(nel, 0.0);
    gShifted.assign(nsp, 0.0);
    atomMatrix.resize(nsp * nel);
    for (std::size_t k = 0; k < nsp; ++k)
        for (std::size_t m = 0; m < nel; ++m)
            atomMatrix[k * nel + m] = atoms(k, m);
}

namespace {

double sumOf(const double* v, std::size_t n)
{
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += v[i];
    return s;
}

double positiveSum(const double* v, std::size_t n, const char* what)
{
    const double s = sumOf(v, n);
    if (!(s > 0.0))
        throw GasError(std::string(what) + " must have a positive sum");
    return s;
}

} // namespace

IdealGasMix::IdealGasMix(const std::string& file, const std::string& phase) : m_(new Impl)
{
    Impl& m = *m_;
    m.mech = loadMechanism(file, phase);
    m.nsp = m.mech.species.size();
    m.thermo = ThermoTable(m.mech.thermo);
    for (const Species& s : m.mech.species) {
        m.mw.push_back(s.molecularWeight);
        m.invMw.push_back(1.0 / s.molecularWeight);
    }
    m.kinetics = Kinetics(std::move(m.mech.reactions), m.nsp);
    m.buildProjection();
    m.mech.reactions.clear();
    for (auto* v : {&m.Y, &m.X, &m.cp_R, &m.h_RT, &m.s_R, &m.g_RT, &m.C, &m.rhoOverW})
        v->assign(m.nsp, 0.0);
    if (!m.mech.initialY.empty()) {
        setState_TPY(m.mech.initialT, m.mech.initialP, m.mech.initialY);
    } else if (!m.mech.initialX.empty()) {
        setState_TPX(m.mech.initialT, m.mech.initialP, m.mech.initialX);
    } else {
        std::vector<double> x(m.nsp, 0.0);
        x[0] = 1.0;
        setState_TPX(m.mech.initialT, m.mech.initialP, x.data());
    }
}

IdealGasMix::~IdealGasMix() = default;

std::size_t IdealGasMix::nSpecies() const { return m_->nsp; }
std::size_t IdealGasMix::nElements() const { return m_->mech.elements.size(); }
std::string IdealGasMix::speciesName(std::size_t k) const { return m_->mech.species.at(k).name; }
const Species& IdealGasMix::species(std::size_t k) const { return m_->mech.species.at(k); }
std::string IdealGasMix::elementName(std::size_t m) const { return m_->mech.elements.at(m); }
double IdealGasMix::molecularWeight(std::size_t k) const { return m_->mw.at(k); }
const std::vector<double>& IdealGasMix::molecularWeights() const { return m_->mw; }
const std::vector<double>& IdealGasMix::inverseMolecularWeights() const { return m_->invMw; }

std::size_t IdealGasMix::speciesIndex(const std::string& name) const
{
    for (std::size_t k = 0; k < m_->nsp; ++k)
        if (m_->mech.species[k].name == name)
            return k;
    return npos;
}

double IdealGasMix::nAtoms(std::size_t k, std::size_t m) const
{
    const auto& comp = species(k).composition;
    const auto it = comp.find(elementName(m));
    return it == comp.end() ? 0.0 : it->second;
}

double IdealGasMix::minTemp() const
{
    double t = 0.0;
    for (const auto& th : m_->mech.thermo)
        t = std::max(t, th.minTemp());
    return t;
}

double IdealGasMix::maxTemp() const
{
    double t = std::numeric_limits<double>::infinity();
    for (const auto& th : m_->mech.thermo)
        t = std::min(t, th.maxTemp());
    return t;
}

std::vector<double> IdealGasMix::parseComposition(const std::string& text) const
{
    std::vector<double> amounts(m_->nsp, 0.0);
    std::vector<bool> seen(m_->nsp, false);
    auto isSep = [](char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true) {
        while (i < n && isSep(text[i]))
            ++i;
        if (i == n)
            break;
        const std::size_t colon = text.find(':', i);
        if (colon == std::string::npos)
            throw GasError("composition entry '" + text.substr(i) + "' is not name:amount");
        std::string name = text.substr(i, colon - i);
        name.erase(name.find_last_not_of(" \t") + 1);
        const char* start = text.c_str() + colon + 1;
        char* end = nullptr;
        const double v = std::strtod(start, &end);
        if (end == start || (*end != '\0' && !isSep(*end)))
            throw GasError("composition entry for '" + name + "' has no valid amount");
        const std::size_t k = speciesIndex(name);
        if (k == npos)
            throw GasError("unknown species '" + name + "' in composition '" + text + "'");
        if (seen[k])
            throw GasError("species '" + name + "' appears twice in composition '" + text + "'");
        seen[k] = true;
        amounts[k] = v;
        i = static_cast<std::size_t>(end - text.c_str());
    }
    return amounts;
}

// ---- state ----------------------------------------------------------------------------------

void IdealGasMix::setState_TPX(double T, double P, const std::string& X)
{
    setState_TPX(T, P, parseComposition(X).data());
}

void IdealGasMix::setState_TPX(double T, double P, const double* X)
{
    setTemperature(T);
    setMoleFractions(X);
    setPressure(P);
}

void IdealGasMix::setState_TPY(double T, double P, const double* Y)
{
    setTemperature(T);
    setMassFractions(Y);
    setPressure(P);
}

void IdealGasMix::setState_TPY(double T, double P, const std::string& Y)
{
    setState_TPY(T, P, parseComposition(Y).data());
}

void IdealGasMix::setTemperature(double T)
{
    if (!(T > 0.0))
        throw GasError("temperature must be positive, got " + std::to_string(T));
    m_->T = T;
    ++m_->stamp;
}

void IdealGasMix::setPressure(double P)
{
    m_->rho = P * m_->mmw / (GasConstant * m_->T);
    ++m_->stamp;
}

void IdealGasMix::setMassFractions(const double* Y)
{
    const double s = positiveSum(Y, m_->nsp, "mass fractions");
    for (std::size_t k = 0; k < m_->nsp; ++k)
        m_->Y[k] = Y[k] / s;
    m_->fromMassFractions();
}

void IdealGasMix::setMassFractions_NoNorm(const double* Y)
{
    std::copy(Y, Y + m_->nsp, m_->Y.begin());
    m_->fromMassFractions();
}

void IdealGasMix::setMoleFractions(const double* X)
{
    m_->fromMoleFractions(X, positiveSum(X, m_->nsp, "mole fractions"));
}

void IdealGasMix::setMoleFractions_NoNorm(const double* X)
{
    m_->fromMoleFractions(X, 1.0);
}

double IdealGasMix::temperature() const { return m_->T; }
double IdealGasMix::pressure() const { return m_->pressure(); }
double IdealGasMix::density() const { return m_->rho; }
double IdealGasMix::meanMolecularWeight() const { return m_->mmw; }
double IdealGasMix::massFraction(std::size_t k) const { return m_->Y.at(k); }
double IdealGasMix::moleFraction(std::size_t k) const { return m_->X.at(k); }
void IdealGasMix::getMoleFractions(double* X) const { std::copy(m_->X.begin(), m_->X.end(), X); }
void IdealGasMix::getMassFractions(double* Y) const { std::copy(m_->Y.begin(), m_->Y.end(), Y); }

void IdealGasMix::getConcentrations(double* C) const
{
    for (std::size_t k = 0; k < m_->nsp; ++k)
        C[k] = m_->rho * m_->Y[k] * m_->invMw[k];
}

// ---- thermodynamics -------------------------------------------------------------------------

double IdealGasMix::cp_mole() const
{
    m_->updateThermo();
    return GasConstant * m_->meanX(m_->cp_R);
}

double IdealGasMix::enthalpy_mole() const
{
    m_->updateThermo();
    return GasConstant * m_->T * m_->meanX(m_->h_RT);
}

double IdealGasMix::entropy_mole() const
{
    const Impl& m = *m_;
    m.updateThermo();
    double s = 0.0;
    for (std::size_t k = 0; k < m.nsp; ++k)
        if (m.X[k] > 0.0)
            s += m.X[k] * (m.s_R[k] - std::log(m.X[k]));
    return GasConstant * (s - std::log(m.pressure() / OneAtm));
}

double IdealGasMix::cp_mass() const { return cp_mole() / m_->mmw; }
double IdealGasMix::cv_mass() const { return (cp_mole() - GasConstant) / m_->mmw; }
double IdealGasMix::enthalpy_mass() const { return enthalpy_mole() / m_->mmw; }
double IdealGasMix::entropy_mass() const { return entropy_mole() / m_->mmw; }

double IdealGasMix::intEnergy_mass() const
{
    return (enthalpy_mole() - GasConstant * m_->T) / m_->mmw;
}

void IdealGasMix::getEnthalpy_RT(double* h) const
{
    m_->updateThermo();
    std::copy(m_->h_RT.begin(), m_->h_RT.end(), h);
}

void IdealGasMix::getCp_R(double* cp) const
{
    m_->updateThermo();
    std::copy(m_->cp_R.begin(), m_->cp_R.end(), cp);
}

// The standard state of an ideal gas at pressure P: s = s(1 atm) - R ln(P / 1 atm).
void IdealGasMix::getEntropy_R(double* s) const
{
    m_->updateThermo();
    const double lnP = std::log(pressure() / OneAtm);
    for (std::size_t k = 0; k < m_->nsp; ++k)
        s[k] = m_->s_R[k] - lnP;
}

void IdealGasMix::getGibbs_RT(double* g) const
{
    m_->updateThermo();
    const double lnP = std::log(pressure() / OneAtm);
    for (std::size_t k = 0; k < m_->nsp; ++k)
        g[k] = m_->g_RT[k] + lnP;
}

namespace {

enum class Property { Cp, Enthalpy, Entropy, Gibbs };

void standardAt(const std::vector<SpeciesThermo>& thermo, double T, Property p, double* out)
{
    const TemperaturePowers t(T);
    for (std::size_t k = 0; k < thermo.size(); ++k) {
        double cp, h, s;
        thermo[k].evaluate(t, cp, h, s);
        out[k] = p == Property::Cp ? cp : p == Property::Enthalpy ? h : p == Property::Entropy ? s : h - s;
    }
}

} // namespace

void IdealGasMix::getEnthalpy_RT(double T, double* h) const { standardAt(m_->mech.thermo, T, Property::Enthalpy, h); }
void IdealGasMix::getCp_R(double T, double* cp) const { standardAt(m_->mech.thermo, T, Property::Cp, cp); }
void IdealGasMix::getEntropy_R(double T, double* s) const { standardAt(m_->mech.thermo, T, Property::Entropy, s); }
void IdealGasMix::getGibbs_RT(double T, double* g) const { standardAt(m_->mech.thermo, T, Property::Gibbs, g); }

void IdealGasMix::getCp_R_derivative(double* dcpRdT) const
{
    m_->thermo.cpDerivative(m_->T, dcpRdT);
}

// ---- kinetics -------------------------------------------------------------------------------

std::size_t IdealGasMix::nReactions() const { return m_->kinetics.nReactions(); }

std::string IdealGasMix::reactionString(std::size_t i) const
{
    if (i >= nReactions())
        throw GasError("reaction index " + std::to_string(i) + " out of range");
    return m_->kinetics.equation(i);
}

void IdealGasMix::getFwdRatesOfProgress(double* q)
{
    m_->updateRates();
    std::copy_n(m_->kinetics.fwdRatesOfProgress(), nReactions(), q);
}

void IdealGasMix::getRevRatesOfProgress(double* q)
{
    m_->updateRates();
    std::copy_n(m_->kinetics.revRatesOfProgress(), nReactions(), q);
}

void IdealGasMix::getNetRatesOfProgress(double* q)
{
    m_->updateRates();
    std::copy_n(m_->kinetics.netRatesOfProgress(), nReactions(), q);
}

void IdealGasMix::getCreationRates(double* w)
{
    m_->updateRates();
    m_->kinetics.getCreationRates(w);
}

void IdealGasMix::getDestructionRates(double* w)
{
    m_->updateRates();
    m_->kinetics.getDestructionRates(w);
}

void IdealGasMix::getNetProductionRates(double* w)
{
    m_->updateRates();
    m_->kinetics.getNetProductionRates(w);
}

void IdealGasMix::getNetProductionRatesDerivatives(double* dwdT, double* dwdP, double* dwdY)
{
    Impl& m = *m_;
    m.updateRates();
    m.updateThermo();
    for (std::size_t k = 0; k < m.nsp; ++k)
        m.rhoOverW[k] = m.rho * m.invMw[k];
    const MixtureDerivativeState state{m.T, m.pressure(), m.h_RT.data(), m.rhoOverW.data()};
    m.kinetics.getNetProductionRateDerivatives(state, dwdT, dwdP, dwdY);
}

} // namespace gas
