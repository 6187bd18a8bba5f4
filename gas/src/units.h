#pragma once
// Units of mechanism files: every value is converted to SI with kmol on reading.
#include <string>

namespace YAML { class Node; }

namespace gas {

constexpr double GasConstant = 8314.462618;   // J/(kmol K)
constexpr double OneAtm = 101325.0;           // Pa
constexpr double Avogadro = 6.02214076e26;    // 1/kmol
constexpr double Pi = 3.14159265358979323846;

// Default units of a file or a section, as SI factors.
struct UnitSystem {
    double length = 1.0;   // m per unit
    double quantity = 1.0; // kmol per unit
    double time = 1.0;     // s per unit
    double energy = 1.0;   // J per unit
    double pressure = 1.0; // Pa per unit
    double actEnergy = 1.0 / GasConstant; // K (Ea/R) per unit of activation energy
};

// Units changed by a `units` mapping; `base` supplies what the mapping leaves out.
UnitSystem readUnits(const YAML::Node& units, const UnitSystem& base);

// SI factor of a unit expression such as "cm^3/mol/s" or "kcal/mol".
double unitFactor(const std::string& expr);

// A scalar that is a plain number (in `defaultFactor` units) or a "value unit" string.
double readQuantity(const YAML::Node& node, double defaultFactor);
// Activation energy as Ea/R in K.
double readActivationEnergy(const YAML::Node& node, const UnitSystem& units);

} // namespace gas
