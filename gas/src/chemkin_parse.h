#pragma once
// A Chemkin mechanism read into plain data, values as written (units of the file); every item
// keeps the file and line it came from for messages.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gas {
namespace chemkin {

using Amounts = std::vector<std::pair<std::string, double>>; // species name, amount

struct Rate {
    double A = 0.0, b = 0.0, E = 0.0;
};

struct Thermo {
    std::string note; // the date/source field
    std::map<std::string, double> composition;
    double T[3] = {0.0, 0.0, 0.0}; // low, middle, high
    double low[7] = {};
    double high[7] = {};
};

struct Transport {
    int geometry = 0; // 0 atom, 1 linear, 2 nonlinear
    double wellDepth = 0.0, diameter = 0.0, dipole = 0.0, polarizability = 0.0,
           rotationalRelaxation = 0.0;
};

struct Reaction {
    std::string where; // "file:line" of the equation
    Amounts reactants, products; // as written, without M or (+M)
    bool thirdBody = false;      // "+ M" on both sides
    std::string falloff;         // collider in "(+M)" or "(+species)", empty for none
    bool reversible = true;
    Rate rate;                   // the rate on the equation line
    bool hasLow = false, hasHigh = false, hasRev = false;
    Rate low, high, rev;
    std::vector<double> troe, sri;
    bool duplicate = false;
    Amounts efficiencies, forwardOrders, reverseOrders;
    std::vector<std::pair<double, Rate>> plog; // pressure [atm], rate
    std::vector<double> tcheb, pcheb;          // [K], [atm]
    std::vector<double> cheb;                  // N_T, N_P, then N_T x N_P coefficients
};

struct Mechanism {
    std::string header;                // comment lines at the top of the reaction file
    std::vector<std::string> elements; // capitalised symbols ("Ar")
    std::vector<std::string> species;
    std::vector<std::string> speciesWhere;
    std::vector<Thermo> thermo;        // per species
    std::vector<bool> hasTransport;
    std::vector<Transport> transport;  // per species
    std::string energyUnit = "cal/mol";   // activation energies, as a unit of the YAML format
    std::string quantityUnit = "mol";
    std::vector<Reaction> reactions;
};

// Reads and checks the mechanism: element balance, thermo for every species, duplicates.
Mechanism readMechanism(const std::string& chemFile, const std::string& thermoFile,
                        const std::string& transportFile);

// True for a keyword that opens a section of a mechanism file: ELEMENTS, SPECIES, THERMO or
// REACTIONS, or their short forms, in any case.
bool opensMechanismSection(const std::string& word);

} // namespace chemkin
} // namespace gas
