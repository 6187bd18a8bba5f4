// gasprops: prints the state, thermodynamic properties and reaction rates of a mixture as one
// JSON object; optionally transport properties and the equilibrium state.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/commandLine.h"
#include "gas/IdealGasMix.h"
#include "gas/Transport.h"
#include "gas/equilibrium.h"
#include "toolOptions.h"

namespace {

const char* const help =
    "usage: gasprops MECHANISM --T K --P Pa (--X COMPOSITION | --Y COMPOSITION) [--phase NAME]\n"
    "                [--transport MODEL [--gradT K/m] [--gradX COMPOSITION]] [--equilibrate HP|TP]\n"
    "       gasprops --help | --version\n\n"
    "Prints the state, thermodynamic properties and reaction rates of the mixture as one JSON object\n"
    "on standard output; with --transport also its transport properties, with --equilibrate its\n"
    "equilibrium state; \"units\" gives the unit of every value (SI with kmol). A temperature outside\n"
    "the range of the mechanism's thermodynamic fits is extrapolated, with a warning on standard\n"
    "error and in \"warnings\". Reads MECHANISM (YAML; a Chemkin file is to be converted with\n"
    "gasconvert first); writes no file. Exit status 0, or 2 after a message.\n";

struct Options {
    MixtureOptions mixture;
    std::string transport;   // model name, empty for none
    double gradT = 0.0;      // [K/m]
    std::string gradX;       // dX_k/dr per species as composition text
    std::string equilibrate; // HP or TP, empty for none
};

// The options beyond the mixture's.
void readOption(Options& o, const std::string& a, const char* v)
{
    if (a == "--transport")
        o.transport = v;
    else if (a == "--gradT")
        o.gradT = numberArg(a, v);
    else if (a == "--gradX")
        o.gradX = v;
    else if (a == "--equilibrate")
        o.equilibrate = v;
    else
        throw UsageError{"unknown option '" + a + "'"};
}

Options parseOptions(int argc, char** argv)
{
    Options o = readToolOptions<Options>(argc, argv, readOption);
    if (!o.equilibrate.empty() && o.equilibrate != "HP" && o.equilibrate != "TP")
        throw UsageError{"--equilibrate needs HP or TP, got '" + o.equilibrate + "'"};
    return o;
}

// Writes the JSON object; entries are separated by commas.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) { out_ += "{"; }
    void number(const char* key, double v)
    {
        beginKey(key);
        appendNumber(v);
    }
    void text(const char* key, const std::string& v)
    {
        beginKey(key);
        appendString(v);
    }
    void numbers(const char* key, const std::vector<double>& v)
    {
        list(key, v, [this](double x) { appendNumber(x); });
    }
    void strings(const char* key, const std::vector<std::string>& v)
    {
        list(key, v, [this](const std::string& x) { appendString(x); });
    }
    // Entries up to endObject() go into a nested object under key.
    void beginObject(const char* key)
    {
        beginKey(key);
        out_ += "{";
        first_ = true;
    }
    void endObject()
    {
        out_ += "}";
        first_ = false;
    }
    void finish() { out_ += "\n}\n"; }

private:
    std::string& out_;
    bool first_ = true;

    template <typename T, typename Append>
    void list(const char* key, const std::vector<T>& v, Append append)
    {
        beginKey(key);
        out_ += "[";
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                out_ += ", ";
            append(v[i]);
        }
        out_ += "]";
    }
    void beginKey(const char* key)
    {
        out_ += first_ ? "\n  " : ",\n  ";
        first_ = false;
        appendString(key);
        out_ += ": ";
    }
    void appendNumber(double v)
    {
        if (!std::isfinite(v)) {
            out_ += "null";
            return;
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        out_ += buf;
    }
    void appendString(const std::string& s)
    {
        out_ += '"';
        for (char c : s) {
            if (c == '"' || c == '\\')
                out_ += '\\';
            out_ += c;
        }
        out_ += '"';
    }
};

using Getter = void (gas::IdealGasMix::*)(double*);
using ConstGetter = void (gas::IdealGasMix::*)(double*) const;

std::vector<double> perSpecies(gas::IdealGasMix& g, ConstGetter f)
{
    std::vector<double> v(g.nSpecies());
    (g.*f)(v.data());
    return v;
}

std::vector<double> collect(gas::IdealGasMix& g, Getter f, std::size_t n)
{
    std::vector<double> v(n);
    (g.*f)(v.data());
    return v;
}

void reportTransport(gas::IdealGasMix& g, const Options& o, JsonWriter& j)
{
    const std::size_t nsp = g.nSpecies();
    std::unique_ptr<gas::Transport> tr(gas::newTransportMgr(o.transport, &g));
    j.number("viscosity", tr->viscosity());
    j.number("thermal_conductivity", tr->thermalConductivity());
    std::vector<double> v(nsp), fluxes(nsp);
    tr->getMixDiffCoeffs(v.data());
    j.numbers("mix_diff_coeffs", v);
    if (tr->model() == "Multi") {
        std::vector<double> d(nsp * nsp), rowMajor(nsp * nsp);
        tr->getMultiDiffCoeffs(nsp, d.data());
        for (std::size_t i = 0; i < nsp; ++i)
            for (std::size_t k = 0; k < nsp; ++k)
                rowMajor[i * nsp + k] = d[k * nsp + i];
        j.numbers("multi_diff_coeffs", rowMajor);
        tr->getThermalDiffCoeffs(v.data());
        j.numbers("thermal_diff_coeffs", v);
    }
    const std::vector<double> gradX = o.gradX.empty() ? std::vector<double>(nsp, 0.0) : g.parseComposition(o.gradX);
    tr->getSpeciesFluxes(1, &o.gradT, nsp, gradX.data(), nsp, fluxes.data());
    j.numbers("species_fluxes", fluxes);
}

// The unit of every value the report can hold.
const std::pair<const char*, const char*> units[] = {
    {"T", "K"}, {"P", "Pa"}, {"density", "kg/m^3"}, {"mean_molecular_weight", "kg/kmol"},
    {"cp_mass", "J/(kg K)"}, {"cv_mass", "J/(kg K)"}, {"enthalpy_mass", "J/kg"}, {"entropy_mass", "J/(kg K)"},
    {"molecular_weights", "kg/kmol"}, {"X", "-"}, {"Y", "-"}, {"cp_R", "-"}, {"enthalpy_RT", "-"},
    {"entropy_R", "-"}, {"gibbs_RT", "-"}, {"fwd_rates_of_progress", "kmol/(m^3 s)"},
    {"rev_rates_of_progress", "kmol/(m^3 s)"}, {"net_rates_of_progress", "kmol/(m^3 s)"},
    {"creation_rates", "kmol/(m^3 s)"}, {"destruction_rates", "kmol/(m^3 s)"},
    {"net_production_rates", "kmol/(m^3 s)"}, {"viscosity", "Pa s"}, {"thermal_conductivity", "W/(m K)"},
    {"mix_diff_coeffs", "m^2/s"}, {"multi_diff_coeffs", "m^2/s"}, {"thermal_diff_coeffs", "kg/(m s)"},
    {"species_fluxes", "kg/(m^2 s)"}};

void reportUnits(JsonWriter& j)
{
    j.beginObject("units");
    for (const auto& [key, unit] : units) j.text(key, unit);
    j.endObject();
}

// The warnings of the state: a temperature outside the range all species' fits share.
std::vector<std::string> warningsOf(const gas::IdealGasMix& g)
{
    if (g.temperature() >= g.minTemp() && g.temperature() <= g.maxTemp()) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "T = %g K is outside the thermodynamic fits of the mechanism (%g K to %g K): the properties are "
                  "extrapolated",
                  g.temperature(), g.minTemp(), g.maxTemp());
    return {text};
}

void reportEquilibrium(gas::IdealGasMix& g, const std::string& XY, JsonWriter& j)
{
    gas::equilibrate(g, XY, "auto", 1e-9);
    j.beginObject("equilibrium");
    j.number("T", g.temperature());
    j.number("P", g.pressure());
    j.numbers("X", perSpecies(g, &gas::IdealGasMix::getMoleFractions));
    j.numbers("Y", perSpecies(g, &gas::IdealGasMix::getMassFractions));
    j.endObject();
}

// The report of the state, with the warnings found for it.
std::string report(gas::IdealGasMix& g, const Options& o, const std::vector<std::string>& warnings)
{
    const std::size_t nsp = g.nSpecies(), nr = g.nReactions();
    std::vector<std::string> names, equations;
    for (std::size_t k = 0; k < nsp; ++k)
        names.push_back(g.speciesName(k));
    for (std::size_t i = 0; i < nr; ++i)
        equations.push_back(g.reactionString(i));

    std::string out;
    JsonWriter j(out);
    j.strings("warnings", warnings);
    j.strings("species", names);
    j.strings("reactions", equations);
    j.number("T", g.temperature());
    j.number("P", g.pressure());
    j.number("density", g.density());
    j.number("mean_molecular_weight", g.meanMolecularWeight());
    j.number("cp_mass", g.cp_mass());
    j.number("cv_mass", g.cv_mass());
    j.number("enthalpy_mass", g.enthalpy_mass());
    j.number("entropy_mass", g.entropy_mass());
    j.numbers("molecular_weights", g.molecularWeights());
    j.numbers("X", perSpecies(g, &gas::IdealGasMix::getMoleFractions));
    j.numbers("Y", perSpecies(g, &gas::IdealGasMix::getMassFractions));
    j.numbers("cp_R", perSpecies(g, &gas::IdealGasMix::getCp_R));
    j.numbers("enthalpy_RT", perSpecies(g, &gas::IdealGasMix::getEnthalpy_RT));
    j.numbers("entropy_R", perSpecies(g, &gas::IdealGasMix::getEntropy_R));
    j.numbers("gibbs_RT", perSpecies(g, &gas::IdealGasMix::getGibbs_RT));
    j.numbers("fwd_rates_of_progress", collect(g, &gas::IdealGasMix::getFwdRatesOfProgress, nr));
    j.numbers("rev_rates_of_progress", collect(g, &gas::IdealGasMix::getRevRatesOfProgress, nr));
    j.numbers("net_rates_of_progress", collect(g, &gas::IdealGasMix::getNetRatesOfProgress, nr));
    j.numbers("creation_rates", collect(g, &gas::IdealGasMix::getCreationRates, nsp));
    j.numbers("destruction_rates", collect(g, &gas::IdealGasMix::getDestructionRates, nsp));
    j.numbers("net_production_rates", collect(g, &gas::IdealGasMix::getNetProductionRates, nsp));
    if (!o.transport.empty())
        reportTransport(g, o, j);
    if (!o.equilibrate.empty())
        reportEquilibrium(g, o.equilibrate, j);
    reportUnits(j);
    j.finish();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (answerHelpOrVersion(argc, argv, "gasprops", help)) return 0;
    return runTool("gasprops", [&] {
        const Options o = parseOptions(argc, argv);
        const auto g = makeMixture(o.mixture);
        // Everything is computed before anything is printed, so a failure prints nothing; the
        // warnings are those of the state asked for, before any equilibration.
        const std::vector<std::string> warnings = warningsOf(*g);
        const std::string out = report(*g, o, warnings);
        for (const std::string& w : warnings) std::fprintf(stderr, "gasprops: warning: %s\n", w.c_str());
        std::fputs(out.c_str(), stdout);
        return 0;
    });
}
