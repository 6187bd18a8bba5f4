// Published Chemkin mechanisms from the shared data folder next to the source tree, converted
// and compared with their YAML versions; skips when the folder is absent.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gas/IdealGasMix.h"
#include "gas/Transport.h"
#include "gas/chemkin.h"
#include "scratchFile.h"

namespace {

const std::string shared = GAS_SHARED;
const std::string gri = shared + "/mechanisms/chemkin/gri30/";

bool exists(const std::string& file)
{
    return std::ifstream(file).good();
}

void expectClose(const std::string& what, const std::vector<double>& a, const std::vector<double>& b)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    double scale = 0.0;
    for (double v : b)
        scale = std::max(scale, std::fabs(v));
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-12 * scale) << what << "[" << i << "]";
}

template <typename Get>
std::vector<double> values(std::size_t n, Get get)
{
    std::vector<double> v(n);
    get(v.data());
    return v;
}

TEST(ChemkinValidation, GriMech30MatchesItsYamlVersion)
{
    const std::string yaml = shared + "/mechanisms/gri30/gri30.yaml";
    if (!exists(gri + "grimech30.dat") || !exists(yaml))
        GTEST_SKIP() << "GRI-Mech 3.0 files not found under " << shared << "/mechanisms";
    const std::string converted = writeScratch(
        "gri30.yaml", gas::convertChemkin(gri + "grimech30.dat", gri + "thermo30.dat", gri + "transport.dat"));
    gas::IdealGasMix a(converted), b(yaml);
    ASSERT_EQ(a.nSpecies(), b.nSpecies());
    ASSERT_EQ(a.nReactions(), b.nReactions());
    const std::size_t nsp = a.nSpecies(), nr = a.nReactions();
    for (std::size_t k = 0; k < nsp; ++k)
        EXPECT_EQ(a.speciesName(k), b.speciesName(k));
    for (std::size_t i = 0; i < nr; ++i)
        EXPECT_EQ(a.reactionString(i), b.reactionString(i));
    std::unique_ptr<gas::Transport> ta(gas::newTransportMgr("Mix", &a)), tb(gas::newTransportMgr("Mix", &b));

    const struct {
        double T, P;
        const char* X;
    } states[] = {{300.0, 101325.0, "CH4:1, O2:2, N2:7.52"},
                  {1200.0, 5e5, "CH4:0.5, O2:1, H2O:0.3, CO:0.1, H:0.01, OH:0.02, O:0.01, N2:7, NO:0.001"},
                  {2200.0, 2e4, "H2O:2, CO2:1, CO:0.2, H2:0.1, OH:0.1, H:0.05, O:0.05, N2:7.5, AR:0.1, C3H8:0.01"}};
    for (const auto& s : states) {
        SCOPED_TRACE("T = " + std::to_string(s.T));
        a.setState_TPX(s.T, s.P, s.X);
        b.setState_TPX(s.T, s.P, s.X);
        expectClose("cp, h, s", {a.cp_mass(), a.enthalpy_mass(), a.entropy_mass()},
                    {b.cp_mass(), b.enthalpy_mass(), b.entropy_mass()});
        expectClose("gibbs_RT", values(nsp, [&](double* v) { a.getGibbs_RT(v); }),
                    values(nsp, [&](double* v) { b.getGibbs_RT(v); }));
        expectClose("forward rates", values(nr, [&](double* v) { a.getFwdRatesOfProgress(v); }),
                    values(nr, [&](double* v) { b.getFwdRatesOfProgress(v); }));
        expectClose("net rates", values(nr, [&](double* v) { a.getNetRatesOfProgress(v); }),
                    values(nr, [&](double* v) { b.getNetRatesOfProgress(v); }));
        expectClose("viscosity, conductivity", {ta->viscosity(), ta->thermalConductivity()},
                    {tb->viscosity(), tb->thermalConductivity()});
        expectClose("mixture diffusion", values(nsp, [&](double* v) { ta->getMixDiffCoeffs(v); }),
                    values(nsp, [&](double* v) { tb->getMixDiffCoeffs(v); }));
    }
}

// A kinetics-only global mechanism (lower-case names, fractional forward orders) takes its
// thermo from the GRI-Mech database.
TEST(ChemkinValidation, GlobalPropaneWithForwardOrders)
{
    const std::string mech = shared + "/mechanisms/global/ghani2015_2step_propane_zerork/ford_propane.mech";
    if (!exists(mech) || !exists(gri + "thermo30.dat"))
        GTEST_SKIP() << "global propane mechanism or GRI-Mech thermo not found under " << shared;
    gas::IdealGasMix g(writeScratch("ford_propane.yaml", gas::convertChemkin(mech, gri + "thermo30.dat")));
    ASSERT_EQ(g.nReactions(), 2u);
    const double T = 1500.0, P = 101325.0;
    g.setState_TPX(T, P, "c3h8:1, o2:5, n2:20");
    std::vector<double> C(g.nSpecies()), q(2);
    g.getConcentrations(C.data());
    g.getFwdRatesOfProgress(q.data());
    // 2e12 (mol/cm^3)^(1-0.9028-0.6855)/s, E = 3.3e3 cal/mol; concentrations in kmol/m^3
    const double k = 2e12 * std::pow(1e3, 1.0 - 0.9028 - 0.6855) * std::exp(-3.3e3 * 4184.0 / (8314.462618 * T));
    const double expected = k * std::pow(C[g.speciesIndex("c3h8")], 0.9028) * std::pow(C[g.speciesIndex("o2")], 0.6855);
    EXPECT_NEAR(q[0], expected, 1e-12 * expected);
}

} // namespace
