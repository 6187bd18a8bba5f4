// Writes a Chemkin mechanism as the YAML mechanism format of the library.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <yaml-cpp/yaml.h>

#include "chemkin_parse.h"
#include "gas/GasError.h"
#include "gas/chemkin.h"

namespace gas {
namespace {

using chemkin::Amounts;
using chemkin::Rate;
using chemkin::Reaction;

// The shortest text that reads back as the same double; no exponent below 1e6 ("200", not "2e+02").
std::string number(double v)
{
    const int digits = v == 0.0 || !std::isfinite(v) ? 1 : static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
    char buf[32];
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", digits > prec && digits <= 6 ? digits : prec, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

// Numbers that are values rather than counts keep a decimal point ("300.0").
std::string real(double v)
{
    std::string s = number(v);
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void emitNumbers(YAML::Emitter& out, const double* v, std::size_t n)
{
    out << YAML::Flow << YAML::BeginSeq;
    for (std::size_t i = 0; i < n; ++i)
        out << real(v[i]);
    out << YAML::EndSeq;
}

void emitAmounts(YAML::Emitter& out, const Amounts& a)
{
    out << YAML::Flow << YAML::BeginMap;
    for (const auto& [name, n] : a)
        out << YAML::Key << name << YAML::Value << number(n);
    out << YAML::EndMap;
}

void emitSpecies(YAML::Emitter& out, const chemkin::Mechanism& m, std::size_t k)
{
    static const char* geometry[] = {"atom", "linear", "nonlinear"};
    const chemkin::Thermo& th = m.thermo[k];
    out << YAML::BeginMap << YAML::Key << "name" << YAML::Value << m.species[k];
    out << YAML::Key << "composition" << YAML::Value;
    emitAmounts(out, Amounts(th.composition.begin(), th.composition.end()));
    out << YAML::Key << "thermo" << YAML::Value << YAML::BeginMap;
    out << YAML::Key << "model" << YAML::Value << "NASA7";
    out << YAML::Key << "temperature-ranges" << YAML::Value;
    emitNumbers(out, th.T, 3);
    out << YAML::Key << "data" << YAML::Value << YAML::BeginSeq;
    emitNumbers(out, th.low, 7);
    emitNumbers(out, th.high, 7);
    out << YAML::EndSeq;
    if (!th.note.empty())
        out << YAML::Key << "note" << YAML::Value << th.note;
    out << YAML::EndMap;
    if (!m.hasTransport.empty() && m.hasTransport[k]) {
        const chemkin::Transport& t = m.transport[k];
        out << YAML::Key << "transport" << YAML::Value << YAML::BeginMap;
        out << YAML::Key << "model" << YAML::Value << "gas";
        out << YAML::Key << "geometry" << YAML::Value << geometry[t.geometry];
        out << YAML::Key << "well-depth" << YAML::Value << real(t.wellDepth);
        out << YAML::Key << "diameter" << YAML::Value << real(t.diameter);
        const std::pair<const char*, double> optional[] = {{"dipole", t.dipole},
                                                           {"polarizability", t.polarizability},
                                                           {"rotational-relaxation", t.rotationalRelaxation}};
        for (const auto& [key, v] : optional)
            if (v != 0.0)
                out << YAML::Key << key << YAML::Value << real(v);
        out << YAML::EndMap;
    }
    out << YAML::EndMap;
}

std::string sideText(const Amounts& side, bool thirdBody, const std::string& falloff)
{
    std::string s;
    for (const auto& [name, n] : side)
        s += (s.empty() ? "" : " + ") + (n == 1.0 ? "" : number(n) + " ") + name;
    if (thirdBody)
        s += " + M";
    if (!falloff.empty())
        s += " (+" + falloff + ")";
    return s;
}

void emitRate(YAML::Emitter& out, const char* key, const Rate& r)
{
    out << YAML::Key << key << YAML::Value << YAML::Flow << YAML::BeginMap;
    out << YAML::Key << "A" << YAML::Value << real(r.A) << YAML::Key << "b" << YAML::Value << real(r.b)
        << YAML::Key << "Ea" << YAML::Value << real(r.E) << YAML::EndMap;
}

void emitFalloffForm(YAML::Emitter& out, const Reaction& r)
{
    static const char* troe[] = {"A", "T3", "T1", "T2"};
    static const char* sri[] = {"A", "B", "C", "D", "E"};
    const bool isTroe = !r.troe.empty();
    const std::vector<double>& v = isTroe ? r.troe : r.sri;
    if (v.empty())
        return;
    out << YAML::Key << (isTroe ? "Troe" : "SRI") << YAML::Value << YAML::Flow << YAML::BeginMap;
    for (std::size_t i = 0; i < v.size(); ++i)
        out << YAML::Key << (isTroe ? troe[i] : sri[i]) << YAML::Value << real(v[i]);
    out << YAML::EndMap;
}

void emitChebyshev(YAML::Emitter& out, const Reaction& r)
{
    // Ranges the Chemkin manual takes when TCHEB or PCHEB is left out.
    const double T[2] = {r.tcheb.empty() ? 300.0 : r.tcheb[0], r.tcheb.empty() ? 2500.0 : r.tcheb[1]};
    const double P[2] = {r.pcheb.empty() ? 0.001 : r.pcheb[0], r.pcheb.empty() ? 100.0 : r.pcheb[1]};
    out << YAML::Key << "type" << YAML::Value << "Chebyshev";
    out << YAML::Key << "temperature-range" << YAML::Value;
    emitNumbers(out, T, 2);
    out << YAML::Key << "pressure-range" << YAML::Value << YAML::Flow << YAML::BeginSeq
        << real(P[0]) + " atm" << real(P[1]) + " atm" << YAML::EndSeq;
    const std::size_t nT = static_cast<std::size_t>(r.cheb[0]), nP = static_cast<std::size_t>(r.cheb[1]);
    out << YAML::Key << "data" << YAML::Value << YAML::BeginSeq;
    for (std::size_t i = 0; i < nT; ++i)
        emitNumbers(out, r.cheb.data() + 2 + i * nP, nP);
    out << YAML::EndSeq;
}

void emitPlog(YAML::Emitter& out, const Reaction& r)
{
    out << YAML::Key << "type" << YAML::Value << "pressure-dependent-Arrhenius";
    out << YAML::Key << "rate-constants" << YAML::Value << YAML::BeginSeq;
    for (const auto& [P, k] : r.plog)
        out << YAML::Flow << YAML::BeginMap << YAML::Key << "P" << YAML::Value << real(P) + " atm"
            << YAML::Key << "A" << YAML::Value << real(k.A) << YAML::Key << "b" << YAML::Value << real(k.b)
            << YAML::Key << "Ea" << YAML::Value << real(k.E) << YAML::EndMap;
    out << YAML::EndSeq;
}

bool anyNegativeA(const Reaction& r)
{
    bool negative = r.rate.A < 0.0 || (r.hasLow && r.low.A < 0.0) || (r.hasHigh && r.high.A < 0.0);
    for (const auto& p : r.plog)
        negative = negative || p.second.A < 0.0;
    return negative;
}

void emitOrders(YAML::Emitter& out, const Amounts& orders, const Amounts& reactants)
{
    if (orders.empty())
        return;
    out << YAML::Key << "orders" << YAML::Value;
    emitAmounts(out, orders);
    for (const auto& o : orders) {
        bool reactant = false;
        for (const auto& s : reactants)
            reactant = reactant || s.first == o.first;
        if (!reactant) {
            out << YAML::Key << "nonreactant-orders" << YAML::Value << true;
            break;
        }
    }
}

// One reaction as written, or its forward or reverse half when REV gives the reverse rate.
void emitReaction(YAML::Emitter& out, const Reaction& r, bool reverseHalf)
{
    const bool split = r.hasRev;
    const bool cheb = !r.cheb.empty();
    const Amounts& left = reverseHalf ? r.products : r.reactants;
    const Amounts& right = reverseHalf ? r.reactants : r.products;
    const std::string falloff = cheb ? "" : r.falloff;
    const std::string arrow = r.reversible && !split ? " <=> " : " => ";
    out << YAML::BeginMap << YAML::Key << "equation" << YAML::Value
        << sideText(left, r.thirdBody, falloff) + arrow + sideText(right, r.thirdBody, falloff);
    if (cheb) {
        emitChebyshev(out, r);
    } else if (!r.plog.empty()) {
        emitPlog(out, r);
    } else if (r.hasLow || r.hasHigh) {
        out << YAML::Key << "type" << YAML::Value << (r.hasLow ? "falloff" : "chemically-activated");
        emitRate(out, "low-P-rate-constant", r.hasLow ? r.low : r.rate);
        emitRate(out, "high-P-rate-constant", r.hasLow ? r.rate : r.high);
        emitFalloffForm(out, r);
    } else {
        if (r.thirdBody)
            out << YAML::Key << "type" << YAML::Value << "three-body";
        emitRate(out, "rate-constant", reverseHalf ? r.rev : r.rate);
    }
    if (!r.efficiencies.empty()) {
        out << YAML::Key << "efficiencies" << YAML::Value;
        emitAmounts(out, r.efficiencies);
    }
    if (r.duplicate)
        out << YAML::Key << "duplicate" << YAML::Value << true;
    if (anyNegativeA(r) || (reverseHalf && r.rev.A < 0.0))
        out << YAML::Key << "negative-A" << YAML::Value << true;
    emitOrders(out, reverseHalf ? r.reverseOrders : r.forwardOrders, left);
    out << YAML::EndMap;
}

std::string toYaml(const chemkin::Mechanism& m, const std::vector<std::string>& files)
{
    YAML::Emitter out;
    out << YAML::BeginMap;
    std::string sources;
    for (const std::string& f : files)
        if (!f.empty())
            sources += (sources.empty() ? "" : ", ") + baseName(f);
    out << YAML::Key << "description" << YAML::Value << YAML::Literal
        << m.header + "Converted from the Chemkin files " + sources;
    out << YAML::Key << "units" << YAML::Value << YAML::Flow << YAML::BeginMap
        << YAML::Key << "length" << YAML::Value << "cm" << YAML::Key << "time" << YAML::Value << "s"
        << YAML::Key << "quantity" << YAML::Value << m.quantityUnit
        << YAML::Key << "activation-energy" << YAML::Value << m.energyUnit << YAML::EndMap;

    bool transport = !m.species.empty() && !m.hasTransport.empty();
    out << YAML::Key << "phases" << YAML::Value << YAML::BeginSeq << YAML::BeginMap;
    out << YAML::Key << "name" << YAML::Value << "gas";
    out << YAML::Key << "thermo" << YAML::Value << "ideal-gas";
    out << YAML::Key << "elements" << YAML::Value << YAML::Flow << m.elements;
    out << YAML::Key << "species" << YAML::Value << YAML::Flow << m.species;
    out << YAML::Key << "kinetics" << YAML::Value << "gas";
    if (transport)
        out << YAML::Key << "transport" << YAML::Value << "mixture-averaged";
    out << YAML::Key << "state" << YAML::Value << YAML::Flow << YAML::BeginMap
        << YAML::Key << "T" << YAML::Value << "300.0" << YAML::Key << "P" << YAML::Value << "1 atm"
        << YAML::EndMap;
    out << YAML::EndMap << YAML::EndSeq;

    out << YAML::Key << "species" << YAML::Value << YAML::BeginSeq;
    for (std::size_t k = 0; k < m.species.size(); ++k)
        emitSpecies(out, m, k);
    out << YAML::EndSeq;

    if (!m.reactions.empty()) {
        out << YAML::Key << "reactions" << YAML::Value << YAML::BeginSeq;
        for (const Reaction& r : m.reactions) {
            emitReaction(out, r, false);
            if (r.hasRev)
                emitReaction(out, r, true);
        }
        out << YAML::EndSeq;
    }
    out << YAML::EndMap;
    return std::string(out.c_str()) + "\n";
}

} // namespace

std::string convertChemkin(const std::string& chemFile, const std::string& thermoFile,
                           const std::string& transportFile)
{
    const chemkin::Mechanism m = chemkin::readMechanism(chemFile, thermoFile, transportFile);
    return toYaml(m, {chemFile, thermoFile, transportFile});
}

void convertChemkinFile(const std::string& chemFile, const std::string& thermoFile,
                        const std::string& transportFile, const std::string& outputFile)
{
    for (const std::string& input : {chemFile, thermoFile, transportFile}) {
        std::error_code ec;
        if (!input.empty() && std::filesystem::equivalent(input, outputFile, ec))
            throw GasError("the output file '" + outputFile + "' is the input file '" + input + "'");
    }
    const std::string yaml = convertChemkin(chemFile, thermoFile, transportFile);
    std::ofstream out(outputFile);
    out << yaml;
    out.close();
    if (!out)
        throw GasError("cannot write '" + outputFile + "'");
}

bool isChemkinFile(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto bang = line.find('!');
        if (bang != std::string::npos)
            line.erase(bang);
        const auto b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos || line[b] == '#')
            continue;
        std::string word;
        for (std::size_t i = b; i < line.size() && std::isalpha(static_cast<unsigned char>(line[i])); ++i)
            word += line[i];
        const std::size_t end = b + word.size();
        return chemkin::opensMechanismSection(word)
               && (end == line.size() || line[end] == ' ' || line[end] == '\t' || line[end] == '\r');
    }
    return false;
}

} // namespace gas
