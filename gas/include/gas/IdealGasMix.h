#pragma once
// Ideal-gas mixture with kinetics, built from a YAML mechanism file.
// Units: SI with kmol (J/kmol, kg/kmol, Pa, kmol/m^3/s).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "gas/GasError.h"
#include "gas/Species.h"

namespace gas {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

class IdealGasMix {
public:
    // An empty phase name takes the first phase of the file.
    explicit IdealGasMix(const std::string& file, const std::string& phase = "");
    ~IdealGasMix();
    IdealGasMix(const IdealGasMix&) = delete;
    IdealGasMix& operator=(const IdealGasMix&) = delete;

    // Species and elements.
    std::size_t nSpecies() const;
    std::size_t nElements() const;
    std::string speciesName(std::size_t k) const;
    std::size_t speciesIndex(const std::string& name) const; // npos when absent
    const Species& species(std::size_t k) const;
    std::string elementName(std::size_t m) const;
    double nAtoms(std::size_t k, std::size_t m) const;
    double molecularWeight(std::size_t k) const;
    const std::vector<double>& molecularWeights() const;
    const std::vector<double>& inverseMolecularWeights() const;
    double minTemp() const; // range common to all species' thermo data
    double maxTemp() const;

    // State. Composition text: "name:amount" entries separated by commas and/or blanks.
    void setState_TPX(double T, double P, const std::string& X);
    void setState_TPX(double T, double P, const double* X);
    void setState_TPY(double T, double P, const double* Y);
    void setState_TPY(double T, double P, const std::string& Y);
    void setTemperature(double T);
    void setPressure(double P); // density follows from T, composition and P
    void setMassFractions(const double* Y);
    void setMassFractions_NoNorm(const double* Y); // used as they stand
    void setMoleFractions(const double* X);
    void setMoleFractions_NoNorm(const double* X);
    // Amounts per species from composition text, as written (not normalised).
    std::vector<double> parseComposition(const std::string& text) const;

    double temperature() const;
    double pressure() const;
    double density() const;
    double meanMolecularWeight() const;
    double massFraction(std::size_t k) const;
    double moleFraction(std::size_t k) const;
    void getMoleFractions(double* X) const;
    void getMassFractions(double* Y) const;
    void getConcentrations(double* C) const; // kmol/m^3

    // Thermodynamics.
    double cp_mass() const;
    double cv_mass() const;
    double cp_mole() const;
    double enthalpy_mass() const;
    double intEnergy_mass() const;
    double entropy_mass() const;
    double enthalpy_mole() const;
    double entropy_mole() const;
    void getEnthalpy_RT(double* h) const; // standard-state, per species
    void getCp_R(double* cp) const;
    void getEntropy_R(double* s) const;   // standard-state at the mixture's pressure
    void getGibbs_RT(double* g) const;    // standard-state at the mixture's pressure
    // Dimensionless standard-state functions at an arbitrary temperature and the reference
    // pressure of 1 atm (no state change).
    void getEnthalpy_RT(double T, double* h) const;
    void getCp_R(double T, double* cp) const;
    void getEntropy_R(double T, double* s) const;
    void getGibbs_RT(double T, double* g) const;
    // d(cp_k/R)/dT of every species at the current temperature [1/K].
    void getCp_R_derivative(double* dcpRdT) const;

    // Kinetics (kmol/m^3/s).
    std::size_t nReactions() const;
    std::string reactionString(std::size_t i) const;
    void getFwdRatesOfProgress(double* q);
    void getRevRatesOfProgress(double* q);
    void getNetRatesOfProgress(double* q);
    void getCreationRates(double* w);
    void getDestructionRates(double* w);
    void getNetProductionRates(double* w);
    // Derivatives of the net production rates w_k [kmol/m^3/s] at the current state with
    // respect to the variables the solver holds: temperature at constant pressure and mass
    // fractions, pressure at constant temperature and mass fractions, and each mass fraction
    // Y_j at constant T, P and the other mass fractions (mass fractions used as they stand, as
    // set by setMassFractions_NoNorm; the density follows from P, T and the mean molecular
    // weight). dwdT and dwdP have nSpecies() entries; dwdY is nSpecies() x nSpecies(),
    // column-major: dwdY[j * nSpecies() + k] = dw_k/dY_j.
    void getNetProductionRatesDerivatives(double* dwdT, double* dwdP, double* dwdY);

private:
    struct Impl;
    std::unique_ptr<Impl> m_;
};

} // namespace gas
