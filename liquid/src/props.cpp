// The property-call interface: argument parsing, the choice of flash, and
// a small per-thread cache of results keyed on the exact inputs.
#include "liquid/liquid.h"
#include "liquid/mixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace liquid {

namespace {

// Name comparison cheap enough for every call: the length, then the bytes.
template <std::size_t N>
bool is(const std::string& s, const char (&name)[N])
{
    return s.size() == N - 1 && std::memcmp(s.data(), name, N - 1) == 0;
}

Output parseOutput(const std::string& s)
{
    if (is(s, "T"))
        return Output::T;
    if (is(s, "P"))
        return Output::P;
    if (is(s, "D") || is(s, "DMASS") || is(s, "Dmass"))
        return Output::D;
    if (is(s, "CPMASS") || is(s, "Cpmass") || is(s, "C"))
        return Output::CPMASS;
    if (is(s, "H") || is(s, "HMASS") || is(s, "Hmass"))
        return Output::H;
    throw LiquidError("unknown output '" + s + "' (supported: D, CPMASS, H, T, P)");
}

// Orders the two inputs as (T, P), (P, Q) or (T, Q); the input names are
// single letters.
InputPair parsePair(const std::string& in1, const std::string& in2, bool& swapped)
{
    static const char pairs[3][2] = {{'T', 'P'}, {'P', 'Q'}, {'T', 'Q'}};
    const char a = in1.size() == 1 ? in1[0] : '\0', b = in2.size() == 1 ? in2[0] : '\0';
    for (int k = 0; k < 3; ++k) {
        if (a == pairs[k][0] && b == pairs[k][1]) {
            swapped = false;
            return static_cast<InputPair>(k);
        }
        if (a == pairs[k][1] && b == pairs[k][0]) {
            swapped = true;
            return static_cast<InputPair>(k);
        }
    }
    throw LiquidError("unsupported input pair '" + in1 + "', '" + in2 + "' (supported: T/P, P/Q, T/Q)");
}

std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Every output at one state; cp is not defined inside the two-phase dome.
struct Values {
    double T, P, D, CPMASS, H;
    bool cpDefined;
};

double pick(const Values& v, Output o)
{
    switch (o) {
    case Output::T: return v.T;
    case Output::P: return v.P;
    case Output::D: return v.D;
    case Output::H: return v.H;
    case Output::CPMASS:
        if (!v.cpDefined)
            throw LiquidError("CPMASS is not defined for a two-phase state");
        return v.CPMASS;
    }
    return 0.0;
}

// The last entries stored, found by an exact comparison of their keys.
template <class Key, class Value>
class RecentCache {
public:
    // Newest first: a caller repeats the state it has just asked for.
    const Value* find(const Key& key) const
    {
        for (std::size_t i = 1; i <= used_; ++i) {
            const Entry& e = entries_[(next_ + entries_.size() - i) % entries_.size()];
            if (e.key == key)
                return &e.value;
        }
        return nullptr;
    }
    const Value& store(const Key& key, const Value& value)
    {
        Entry& e = entries_[next_];
        e = Entry{key, value};
        next_ = (next_ + 1) % entries_.size();
        used_ = std::max(used_, next_ == 0 ? entries_.size() : next_);
        return e.value;
    }

private:
    struct Entry {
        Key key;
        Value value;
    };
    std::array<Entry, 8> entries_{};
    std::size_t used_ = 0, next_ = 0;
};

struct StateKey {
    InputPair pair;
    double a, b;
    Composition z;
    bool operator==(const StateKey& o) const { return pair == o.pair && a == o.a && b == o.b && z == o.z; }
};

struct PressureKey {
    double p;
    Composition z;
    bool operator==(const PressureKey& o) const { return p == o.p && z == o.z; }
};

// The last liquid root found at one (x, p): the starting density of the
// next temperature there, moved along the isobar to first order.
struct LiquidStart {
    double T, rho, dlnRhoT;
    double density(double Tnew) const
    {
        const double move = dlnRhoT * (Tnew - T) / T;
        return std::fabs(move) < 0.05 ? rho * (1.0 + move) : 0.0;
    }
};

// Results keyed on the exact inputs. Saturation states and (T, p) states
// are kept apart, so that a run of new temperatures at one pressure keeps
// the saturation results, and a new temperature at a known (x, p) starts
// its density iteration from the last liquid root there. Every iteration
// runs to rounding level, so a result from such a start differs from one
// computed from scratch by a few units in the last place at most; a repeat
// of the exact inputs returns the stored result itself.
struct MixtureEntry {
    std::vector<std::string> fluids;
    std::unique_ptr<Mixture> mixture;
    RecentCache<StateKey, Values> singlePhase, saturation;
    RecentCache<PressureKey, LiquidStart> liquidStarts;
    RecentCache<Composition, Envelope> envelopes;
};

// The phase envelope of a composition with several components, traced on
// its first use.
const Envelope& envelopeFor(MixtureEntry& e, const Composition& z)
{
    if (const Envelope* hit = e.envelopes.find(z))
        return *hit;
    return e.envelopes.store(z, traceEnvelope(*e.mixture, z));
}

bool isPure(const Composition& z)
{
    return std::count_if(z.begin(), z.end(), [](double v) { return v > 0.0; }) == 1;
}

MixtureEntry& mixtureFor(const std::vector<std::string>& fluids)
{
    thread_local std::vector<std::unique_ptr<MixtureEntry>> registry;
    for (auto& e : registry)
        if (e->fluids == fluids)
            return *e;
    std::vector<const Component*> comps;
    for (const std::string& name : fluids)
        comps.push_back(&component(name));
    auto entry = std::make_unique<MixtureEntry>();
    entry->fluids = fluids;
    entry->mixture = std::make_unique<Mixture>(comps);
    registry.push_back(std::move(entry));
    return *registry.back();
}
Values phaseValues(const Mixture& m, const PhaseState& s, const Composition& x, double p)
{
    const double M = m.molarMass(x);
    return Values{s.T, p, s.rho * M, s.cp() / M, s.enthalpy() / M, true};
}

// Range of the equations of state: that of the one fluid, or for a mixture
// the union over its components.
void checkRange(const Mixture& m, const Composition& z, double T, double p)
{
    double Tmin = 1e300, Tmax = 0.0, pmax = 0.0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (z[i] == 0.0 && m.size() > 1)
            continue;
        const FluidData& f = *m.component(i).data;
        Tmin = std::min(Tmin, f.Tmin);
        Tmax = std::max(Tmax, f.Tmax);
        pmax = std::max(pmax, f.pmax);
    }
    if (!(T >= Tmin && T <= Tmax))
        throw LiquidError("T = " + number(T) + " K is outside the range " + number(Tmin) + " .. " + number(Tmax) +
                          " K of the equation of state");
    if (!(p > 0.0 && p <= pmax))
        throw LiquidError("P = " + number(p) + " Pa is outside the range 0 .. " + number(pmax) +
                          " Pa of the equation of state");
}

// A mixture at (T, p) is the liquid root of the equation of state (the
// stable state of a subcooled liquid), started from the last root at the
// same (x, p) when there is one.
PhaseState mixtureLiquid(MixtureEntry& e, const Composition& z, double T, double p)
{
    const PressureKey key{p, z};
    const LiquidStart* start = e.liquidStarts.find(key);
    const PhaseState s = e.mixture->liquidPhase(T, p, z, start ? start->density(T) : 0.0, true);
    e.liquidStarts.store(key, LiquidStart{T, s.rho, s.dlnRhodlnT()});
    return s;
}

// A pure fluid at (T, p) is in its stable phase.
PhaseState pureState(const Mixture& m, const Composition& z, double T, double p)
{
    const FluidData& f = *m.component(0).data;
    if (T >= f.Tc)
        return p > f.pc ? m.liquidPhase(T, p, z) : m.vaporPhase(T, p, z);
    const Saturation sat = saturationAtTemperature(m, z, 0, T);
    return p >= sat.p ? m.liquidPhase(T, p, z, sat.rhoL) : m.vaporPhase(T, p, z, sat.rhoV);
}

Values temperaturePressure(MixtureEntry& e, const Composition& z, double T, double p)
{
    const Mixture& m = *e.mixture;
    checkRange(m, z, T, p);
    PhaseState s = m.size() == 1 ? pureState(m, z, T, p) : mixtureLiquid(e, z, T, p);
    m.addIdealPart(s, z);
    return phaseValues(m, s, z, p);
}
Values saturated(MixtureEntry& e, const Composition& z, InputPair pair, double v, double Q)
{
    const Mixture& m = *e.mixture;
    const bool pure = m.size() == 1;
    if (!(Q >= 0.0 && Q <= 1.0))
        throw LiquidError("Q = " + number(Q) + " is outside 0 .. 1");
    if (!pure && Q != 0.0 && Q != 1.0)
        throw LiquidError("mixtures support only Q = 0 (bubble point) and Q = 1 (dew point)");
    const Envelope* envelope = isPure(z) ? nullptr : &envelopeFor(e, z);
    const Saturation s = pair == InputPair::PQ ? saturationAtPressure(m, z, Q == 1.0, v, envelope)
                                          : saturationAtTemperature(m, z, Q == 1.0, v, envelope);
    if (Q == 0.0)
        return phaseValues(m, m.state(s.T, s.rhoL, s.x), s.x, s.p);
    if (Q == 1.0)
        return phaseValues(m, m.state(s.T, s.rhoV, s.y), s.y, s.p);
    const Values L = phaseValues(m, m.state(s.T, s.rhoL, z), z, s.p);
    const Values V = phaseValues(m, m.state(s.T, s.rhoV, z), z, s.p);
    return Values{s.T, s.p, 1.0 / ((1.0 - Q) / L.D + Q / V.D), 0.0, (1.0 - Q) * L.H + Q * V.H, false};
}

void checkFluidCount(const std::vector<std::string>& fluids, std::size_t fractions)
{
    if (fluids.empty())
        throw LiquidError("no fluids given");
    if (fluids.size() > kMaxComponents)
        throw LiquidError("at most " + std::to_string(kMaxComponents) + " fluids are supported");
    if (fractions != fluids.size())
        throw LiquidError("got " + std::to_string(fractions) + " mole fractions for " +
                          std::to_string(fluids.size()) + " fluids");
}

// The mole fractions of the fluids, one each, normalised.
Composition composition(const std::vector<std::string>& fluids, const double* fractions)
{
    Composition z{};
    double sum = 0.0;
    for (std::size_t i = 0; i < fluids.size(); ++i) {
        if (!(fractions[i] >= 0.0 && fractions[i] <= 1.0))
            throw LiquidError("mole fraction " + number(fractions[i]) + " of " + fluids[i] + " is outside 0 .. 1");
        z[i] = fractions[i];
        sum += z[i];
    }
    if (!(std::fabs(sum - 1.0) <= 1e-6))
        throw LiquidError("mole fractions sum to " + number(sum) + ", not 1");
    for (std::size_t i = 0; i < fluids.size(); ++i)
        z[i] /= sum;
    return z;
}

const Values& evaluate(MixtureEntry& e, const Composition& z, InputPair pair, double a, double b)
{
    RecentCache<StateKey, Values>& cache = pair == InputPair::TP ? e.singlePhase : e.saturation;
    const StateKey key{pair, a, b, z};
    if (const Values* hit = cache.find(key))
        return *hit;
    return cache.store(key, pair == InputPair::TP ? temperaturePressure(e, z, a, b)
                                             : saturated(e, z, pair, a, b));
}
} // namespace

std::vector<std::vector<double>> PropsSImulti(const std::vector<std::string>& outputs, const std::string& in1,
                                              const std::vector<double>& values1, const std::string& in2,
                                              const std::vector<double>& values2, const std::string& backend,
                                              const std::vector<std::string>& fluids,
                                              const std::vector<double>& fractions)
{
    if (!backend.empty() && !is(backend, "HEOS"))
        throw LiquidError("unknown backend '" + backend + "' (supported: \"\" and \"HEOS\")");
    if (values1.size() != values2.size())
        throw LiquidError("input lists differ in length");
    thread_local std::vector<Output> outs; // kept, so that a call allocates no list of its own
    outs.clear();
    for (const std::string& o : outputs)
        outs.push_back(parseOutput(o));
    bool swapped;
    const InputPair pair = parsePair(in1, in2, swapped);
    checkFluidCount(fluids, fractions.size());
    const Composition z = composition(fluids, fractions.data());
    MixtureEntry& entry = mixtureFor(fluids);

    std::vector<std::vector<double>> table(values1.size(), std::vector<double>(outs.size()));
    for (std::size_t r = 0; r < values1.size(); ++r) {
        const double a = swapped ? values2[r] : values1[r], b = swapped ? values1[r] : values2[r];
        const Values& v = evaluate(entry, z, pair, a, b);
        for (std::size_t c = 0; c < outs.size(); ++c)
            table[r][c] = pick(v, outs[c]);
    }
    return table;
}

double PropsSI(const std::string& output, const std::string& in1, double v1, const std::string& in2, double v2,
               const std::string& fluid)
{
    const Output out = parseOutput(output);
    bool swapped;
    const InputPair pair = parsePair(in1, in2, swapped);
    thread_local std::vector<std::string> one(1);
    one[0] = fluid;
    MixtureEntry& entry = mixtureFor(one);
    const Composition z{1.0};
    return pick(evaluate(entry, z, pair, swapped ? v2 : v1, swapped ? v1 : v2), out);
}

double mixtureProperty(Output output, InputPair pair, double v1, double v2, const double x[2])
{
    thread_local MixtureEntry& entry = mixtureFor({propaneData().name, heptaneData().name});
    return pick(evaluate(entry, composition(entry.fluids, x), pair, v1, v2), output);
}

double mixtureCriticalPressure(const double x[2])
{
    thread_local MixtureEntry& entry = mixtureFor({propaneData().name, heptaneData().name});
    const Composition z = composition(entry.fluids, x);
    if (isPure(z))
        return (z[0] > 0.0 ? propaneData() : heptaneData()).pc;
    return envelopeFor(entry, z).criticalPressure();
}

namespace {

// Width [K] of the stretch below a component's critical temperature over which its latent heat
// passes from the pure fluid's to its partial one.
constexpr double kLatentBlendWidth = 5.0;

// Where T lies in the blend of fluid f: 0 at and below its start, 1 at and above the critical
// temperature.
double latentBlendPosition(double T, const FluidData& f)
{
    return std::fmin(std::fmax((T - (f.Tc - kLatentBlendWidth)) / kLatentBlendWidth, 0.0), 1.0);
}

double partialLatentHeat(const Mixture& m, const FugacityDerivatives& d, double T, std::size_t i)
{
    return m.gasConstant() * T * d.dlnT[i] / m.component(i).data->molarMass;
}

} // namespace

void componentLatentHeats(double T, double P, const double x[2], double L[2])
{
    const Fluid fluids[2] = {Fluid::Propane, Fluid::nHeptane};
    const FluidData* data[2] = {&propaneData(), &heptaneData()};
    double u[2];
    bool partial = false;
    for (std::size_t i = 0; i < 2; ++i) {
        // A T that is not a number takes the partial branch, whose range check refuses it.
        u[i] = T < data[i]->Tc ? latentBlendPosition(T, *data[i]) : 1.0;
        partial = partial || u[i] > 0.0;
        L[i] = u[i] < 1.0 ? fluidProperty(Output::H, InputPair::TQ, T, 1.0, fluids[i]) -
                                fluidProperty(Output::H, InputPair::TQ, T, 0.0, fluids[i])
                          : 0.0;
    }
    if (!partial)
        return;
    thread_local MixtureEntry& entry = mixtureFor({propaneData().name, heptaneData().name});
    const Mixture& m = *entry.mixture;
    const Composition z = composition(entry.fluids, x);
    checkRange(m, z, T, P);
    FugacityDerivatives d;
    m.fugacity(mixtureLiquid(entry, z, T, P), z, P, d);
    // A smoothstep, so that the latent heat and its slope are continuous at both ends.
    for (std::size_t i = 0; i < 2; ++i)
        if (u[i] > 0.0)
            L[i] += u[i] * u[i] * (3.0 - 2.0 * u[i]) * (partialLatentHeat(m, d, T, i) - L[i]);
}

double fluidProperty(Output output, InputPair pair, double v1, double v2, Fluid fluid)
{
    thread_local MixtureEntry& propane = mixtureFor({propaneData().name});
    thread_local MixtureEntry& heptane = mixtureFor({heptaneData().name});
    const Composition z{1.0};
    return pick(evaluate(fluid == Fluid::Propane ? propane : heptane, z, pair, v1, v2), output);
}

} // namespace liquid
