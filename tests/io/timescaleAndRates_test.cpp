#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/outputs.h"
#include "model/gasState.h"
#include "solverRecord.h"

namespace {

const double P0 = 101325.0;

std::string format(const char* fmt, const std::string& text)
{
    char buffer[256];
    snprintf(buffer, sizeof buffer, fmt, text.c_str());
    return buffer;
}

std::string format(const char* fmt, double a, double b = 0.0, double c = 0.0)
{
    char buffer[256];
    snprintf(buffer, sizeof buffer, fmt, a, b, c);
    return buffer;
}

// Four points: cold fuel-rich gas, two equally hot points of different composition, warm air.
class ChemistryOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        r.setPoint(1, 1e-4, 300.0, {0.05, 0.02, 0.21, 0.72, 0.0, 0.0}, P0);
        r.setPoint(2, 2e-4, 1800.0, {0.03, 0.01, 0.18, 0.72, 0.04, 0.02}, P0);
        r.setPoint(3, 3e-4, 1800.0, {0.01, 0.005, 0.12, 0.72, 0.1, 0.045}, P0);
        r.setPoint(4, 4e-4, 900.0, {0.0, 0.0, 0.233, 0.767, 0.0, 0.0}, P0);
        r.data.initialTemperature = 300.0;
        r.data.deltaT = 1500.0; // the hottest points sit exactly on the threshold
    }

    SolverRecord r;
};

TEST_F(ChemistryOutputTest, TimescaleHeaderLines)
{
    MemoryFile file;
    r.data.timescaleOutput = file.stream();
    printTimescaleHeader(&r.data);
    std::string numbers = format("%15s\t", "#1");
    for (int c = 2; c <= 8; c++) numbers += format("%15s\t", std::to_string(c));
    std::string titles = "          #time\t         radius\t        Temp(K)\t";
    for (const char* name : {"C3H8", "nC7H16", "O2", "N2", "CO2", "H2O"}) titles += format("%15s\t", name);
    EXPECT_EQ(file.text(), numbers + "              9\n" + titles + "\n");
}

// Partial density over net mass production: signed, zero for an absent species, and
// Y rho / 1e-16 for a species that the chemistry leaves alone.
TEST_F(ChemistryOutputTest, TimescalesAndTheirBlock)
{
    N_Vector y = r.yv;
    getTimescale(&r.data, &y);
    const size_t nsp = r.data.nsp;
    std::vector<double> omega(nsp);
    for (size_t i = 1; i <= r.data.npts; i++) {
        setGas(&r.data, r.y(), i);
        double rho = r.data.gas->density();
        r.data.gas->getNetProductionRates(omega.data());
        for (size_t k = 1; k <= nsp; k++) {
            double Y = r.at(i, r.kY(k));
            double expected = Y * rho / (r.data.gas->molecularWeight(k - 1) * omega[k - 1] + 1e-16);
            EXPECT_DOUBLE_EQ(r.timescale[(i - 1) * nsp + k - 1], expected) << "point " << i << " species " << k;
        }
    }
    auto timescale = [&](size_t i, size_t k) { return r.timescale[(i - 1) * nsp + k - 1]; };
    EXPECT_LT(timescale(2, SolverRecord::C3H8), 0.0);
    EXPECT_GT(timescale(2, SolverRecord::CO2), 0.0);
    EXPECT_EQ(timescale(4, SolverRecord::CO2), 0.0);
    setGas(&r.data, r.y(), 2);
    EXPECT_DOUBLE_EQ(timescale(2, SolverRecord::N2), 0.72 * r.data.gas->density() / 1e-16);

    MemoryFile file;
    printTimescaleOutput(0.5, &y, file.stream(), &r.data);
    std::string expected;
    for (size_t i = 1; i <= r.data.npts; i++) {
        expected += format("%15.9e\t%15.9e\t%15.9e\t", 0.5, r.at(i, r.data.kR), r.at(i, r.data.kT));
        for (size_t k = 1; k <= nsp; k++) expected += format("%15.9e\t", timescale(i, k));
        expected += "\n";
    }
    EXPECT_EQ(file.text(), expected + "\n");
}

// What a rate writer prints and writes, and what happens to its stream.
struct RateRun {
    std::string console, text;
    bool closed;
};

class RateOutputTest : public ChemistryOutputTest {
protected:
    RateRun run(int (*writer)(UserData, N_Vector*, FILE*), FILE* UserDataTag::*slot)
    {
        MemoryFile file;
        r.data.*slot = file.stream();
        N_Vector y = r.yv;
        testing::internal::CaptureStdout();
        EXPECT_EQ(writer(&r.data, &y, file.stream()), 0);
        RateRun result{testing::internal::GetCapturedStdout(), "", r.data.*slot == nullptr};
        if (result.closed) file.forget();
        else EXPECT_EQ(r.data.*slot, file.stream());
        result.text = file.text();
        return result;
    }

    // The rows of a snapshot: a name, then three rates.
    static std::string expectedRows(const char* nameFormat, const std::vector<std::string>& names,
                                    const std::vector<double>& a, const std::vector<double>& b,
                                    const std::vector<double>& c)
    {
        std::string text;
        for (size_t i = 0; i < names.size(); i++)
            text += format(nameFormat, names[i]) + format("%15.9e\t%15.9e\t%15.9e\t\n", a[i], b[i], c[i]);
        return text + "\n";
    }

    // The rate snapshot is taken at the lower of the two hottest points.
    void setHottestLowerPoint() { setGas(&r.data, r.y(), 2); }
};

TEST_F(RateOutputTest, ReactionSnapshotAtTheLowerHottestPointClosesTheFile)
{
    std::vector<std::string> equations;
    for (size_t i = 0; i < r.data.gas->nReactions(); i++) equations.push_back(r.data.gas->reactionString(i));
    ASSERT_EQ(equations.size(), 2u);
    RateRun result = run(getReactions, &UserDataTag::rxnROPOutput);
    EXPECT_EQ(result.console, "Total Number of Rxns:2 \nPrinting Rxns Rate Of Progress Data......\n");
    EXPECT_TRUE(result.closed);
    setHottestLowerPoint();
    std::vector<double> fwd(2), rev(2), net(2);
    r.data.gas->getFwdRatesOfProgress(fwd.data());
    r.data.gas->getRevRatesOfProgress(rev.data());
    r.data.gas->getNetRatesOfProgress(net.data());
    EXPECT_EQ(result.text, expectedRows("%30s\t", equations, fwd, rev, net));
    // An equation longer than the field is written in full.
    EXPECT_GT(equations[1].size(), 30u);
    for (const std::string& equation : equations) EXPECT_NE(result.text.find(equation + "\t"), std::string::npos);
}

TEST_F(RateOutputTest, SpeciesSnapshotAtTheLowerHottestPointClosesTheFile)
{
    std::vector<std::string> names;
    for (size_t k = 0; k < r.data.nsp; k++) names.push_back(r.data.gas->speciesName(k));
    RateRun result = run(getSpecies, &UserDataTag::spROPOutput);
    EXPECT_EQ(result.console, "Printing Species Rate of Production/Destruction Data......\n");
    EXPECT_TRUE(result.closed);
    setHottestLowerPoint();
    std::vector<double> creation(names.size()), destruction(names.size()), net(names.size());
    r.data.gas->getCreationRates(creation.data());
    r.data.gas->getDestructionRates(destruction.data());
    r.data.gas->getNetProductionRates(net.data());
    EXPECT_EQ(result.text, expectedRows("%15s\t", names, creation, destruction, net));
}

TEST_F(RateOutputTest, BelowTheThresholdNothingIsWrittenAndTheFilesStayOpen)
{
    r.data.deltaT = std::nextafter(1500.0, 2000.0);
    RateRun reactions = run(getReactions, &UserDataTag::rxnROPOutput);
    RateRun species = run(getSpecies, &UserDataTag::spROPOutput);
    EXPECT_EQ(reactions.console, "Total Number of Rxns:2 \nPrinting Rxns Rate Of Progress Data......\n");
    EXPECT_EQ(species.console, "Printing Species Rate of Production/Destruction Data......\n");
    for (const RateRun* result : {&reactions, &species}) {
        EXPECT_FALSE(result->closed);
        EXPECT_EQ(result->text, "");
    }
}

} // namespace
