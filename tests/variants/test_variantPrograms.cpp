// Each variant program on a short run of its example, in a fresh directory: the lines and files
// that tell the builds apart.
#include <gtest/gtest.h>

#include "boundedChild.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../grid/scratchDirectory.h"

namespace {

const std::string root = SOURCE_ROOT;

std::string readFile(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& name)
{
    return access(name.c_str(), F_OK) == 0;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Blocks of a timescale file: the rows after the two header lines, separated by empty lines.
size_t timescaleBlocks(const std::string& text)
{
    return count(text, "\n\n");
}

// Highest temperature (fifth column) of the profile rows in output.dat.
double hottestSaved()
{
    std::ifstream in("output.dat");
    double hottest = 0.0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        double v[5];
        if (row >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]) hottest = std::max(hottest, v[4]);
    }
    return hottest;
}

class VariantRun : public ScratchDirectory {
protected:
    // Copies the example and the mechanism here and applies the key=value overrides (an empty
    // value removes the key).
    void prepare(const std::string& example, const std::vector<std::pair<std::string, std::string>>& overrides)
    {
        const std::string from = root + "/examples/" + example + "/";
        for (const std::string& file : {from + "initialCondition.dat", root + "/mechanisms/propane-heptane-global.yaml"})
            std::filesystem::copy_file(file, std::filesystem::path(file).filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        std::string input = readFile(from + "input.dat");
        for (const auto& [key, value] : overrides) {
            const std::regex line("(^|\n)" + key + "=[^\n]*");
            input = std::regex_replace(input, line, value.empty() ? "$1" : "$1" + key + "=" + value);
        }
        std::ofstream("input.dat") << input;
    }

    // Runs the program here; returns its exit status with its standard output in log.
    int run(const std::string& program, std::string& log)
    {
        const int status = runBounded({program}, ".", "log.txt", "err.txt");
        log = readFile("log.txt");
        return status;
    }

};

struct BuildCase {
    const char* program;
    const char* example;
    std::vector<const char*> present;  // lines or fragments the console must show
    std::vector<const char*> absent;   // and must not
    int timescaleFile;                 // -1: no file; otherwise the least number of blocks
};

const BuildCase builds[] = {
    {SOLVER_A, "heptane-droplet",
     {"The maxCurvPositition(based on r) is : ", "Maximum temperature is : ", "xOld = ", ",dt="},
     {"Maximum temperature: ", "[m]"}, 0},
    {SOLVER_B, "heptane-droplet",
     {"The maxCurvPositition is : ", "xOld_T = ", "Maximum temperature: ", ",dt="},
     {"Maximum temperature is", "(based on r)"}, 0},
    {SOLVER_C, "heptane-droplet", {"The maxCurvPositition is : ", "Maximum temperature: ", ",dt="},
     {"xOld_T", "Maximum temperature is", "(based on r)"}, 0},
    {SOLVER_D, "heptane-droplet", {"xOld = ", "[m], x = ", "dxMin = 0.080000[m]", ",dt="},
     {"maxCurvPositition", "Maximum temperature"}, 2},
    {SOLVER_E, "heptane-droplet", {",dt="}, {"maxCurvPositition", "Maximum temperature", "xOld"}, 2},
    {SOLVER_F, "water-droplet", {"Droplet species index:6\n"}, {"maxCurvPositition", "Maximum temperature", "xOld", "dt="},
     -1},
};

class EachBuild : public VariantRun, public testing::WithParamInterface<BuildCase> {};

TEST_P(EachBuild, RunsItsExampleWithItsOwnLinesAndFiles)
{
    const BuildCase& b = GetParam();
    prepare(b.example, {{"finalTime", "2e-4"}, {"basePts", "40"}});
    std::string log;
    ASSERT_EQ(run(b.program, log), 0) << log;
    for (const char* text : b.present) EXPECT_NE(log.find(text), std::string::npos) << text;
    for (const char* text : b.absent) EXPECT_EQ(log.find(text), std::string::npos) << text;
    // Shared by every variant: one droplet species, no liquid-state lines, no density line.
    EXPECT_TRUE(std::regex_search(log, std::regex("Droplet species index:[0-9]+\n")));
    for (const char* text : {"Density of droplet", "Liquid Phase", "Boiling Point", "Gamma of"})
        EXPECT_EQ(log.find(text), std::string::npos) << text;
    EXPECT_FALSE(exists("rxnROP.dat") || exists("spROP.dat"));
    // The classification comes before the initial state.
    EXPECT_LT(log.find("Droplet species index:"), log.find("nRows:"));
    if (b.timescaleFile < 0) {
        EXPECT_FALSE(exists("timeScale.dat"));
        EXPECT_EQ(log.find("Timescale Output File"), std::string::npos);
    } else {
        EXPECT_GE(timescaleBlocks(readFile("timeScale.dat")), size_t(b.timescaleFile));
    }
    // The run's own files of every build: one history row per step after the starting one, and
    // a finished summary counting those steps.
    const std::string summary = readFile("summary.json"), history = readFile("history.csv");
    EXPECT_NE(summary.find("\"status\": \"finished\""), std::string::npos) << summary;
    const size_t rows = count(history, "\n") - count(history, "# ") - 2; // the comment, the columns, the start
    EXPECT_GT(rows, 0u);
    EXPECT_NE(summary.find("\"steps\": " + std::to_string(rows) + ","), std::string::npos) << rows << summary;
    EXPECT_TRUE(exists("restart.bin"));
}

INSTANTIATE_TEST_SUITE_P(Variants, EachBuild, testing::ValuesIn(builds), [](const auto& info) {
    return std::string(1, "abcdef"[info.index]);
});

TEST_F(VariantRun, StatisticsLineOfSolverFHasNoDtPart)
{
    prepare("water-droplet", {{"finalTime", "1e-5"}, {"basePts", "40"}});
    std::string log;
    ASSERT_EQ(run(SOLVER_F, log), 0) << log;
    const std::regex line("etf = [0-9]+ ,nlsf= [0-9]+ ,J=[0-9]+ ,R=[0-9]+ ,o=[0-9]+ ,Time= *[-+.e0-9]+ s,"
                          "frac: *[-+.e0-9]+\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()),
              std::ptrdiff_t(count(log, "etf = ")));
    EXPECT_GT(count(log, "etf = "), 0u);
}

TEST_F(VariantRun, MissingDropletCompositionStopsEveryBuild)
{
    for (const char* program : {SOLVER_A, SOLVER_B, SOLVER_C, SOLVER_D, SOLVER_E, SOLVER_F}) {
        prepare("heptane-droplet", {{"dropletComposition", ""}});
        std::string log;
        EXPECT_EQ(run(program, log), 255) << program;
        EXPECT_NE(log.find("Enter composition of droplet!\ncheck input file!\n"), std::string::npos) << program;
    }
}

TEST_F(VariantRun, KeysTheVariantsDoNotReadHaveNoEffect)
{
    // A droplet density, deltaT and the redistribution keys would change the run if read.
    prepare("heptane-droplet", {{"finalTime", "5e-5"}});
    std::string plain, extra;
    ASSERT_EQ(run(SOLVER_B, plain), 0);
    const std::string output = readFile("output.dat");
    std::ofstream("input.dat", std::ios::app) << "dropletDensity=nC7H16:100\ndeltaT=1\nJJRG=1\nPCAD=0.1\nRGTC=9\n";
    ASSERT_EQ(run(SOLVER_B, extra), 0);
    EXPECT_EQ(readFile("output.dat"), output);
    EXPECT_EQ(extra.find("JJRG"), std::string::npos);
    EXPECT_EQ(extra.find("deltaT"), std::string::npos);
}

// A build of fixed property laws cannot let its liquid evolve: any other liquid model is refused
// before a file is written, naming the key and the build; fixed runs.
TEST_F(VariantRun, EveryBuildRefusesALiquidModelItCannotRun)
{
    for (const char* program : {SOLVER_A, SOLVER_B, SOLVER_C, SOLVER_D, SOLVER_E, SOLVER_F}) {
        const std::string build = std::filesystem::path(program).filename();
        for (const char* model : {"wellMixed", "diffusion", "fixed"}) {
            SCOPED_TRACE(build + " " + model);
            prepare(build == "solver-f" ? "water-droplet" : "heptane-droplet",
                    {{"finalTime", "1e-5"}, {"basePts", "40"}});
            std::ofstream("input.dat", std::ios::app) << "liquidModel=" << model << "\n";
            std::filesystem::remove("output.dat");
            std::string log;
            const int status = run(program, log);
            if (std::string(model) == "fixed") {
                EXPECT_EQ(status, 0) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
                continue;
            }
            EXPECT_EQ(status, 255);
            const std::string refusal = "liquidModel: " + build + " cannot run \"" + model + "\"";
            EXPECT_NE(log.find(refusal), std::string::npos) << log;
            EXPECT_NE(readFile("err.txt").find(refusal), std::string::npos);
            EXPECT_FALSE(exists("output.dat"));
        }
    }
}

// The builds that relax their tolerances at ignition hand them over by a re-initialisation and
// keep running through the ignition and the grid moves after it (solver-d and solver-e share
// solver-b's relaxation; their move checks lose this example's flame before it ignites).
TEST_F(VariantRun, RelaxingBuildsRunThroughIgnition)
{
    for (const char* program : {SOLVER_A, SOLVER_B, SOLVER_C}) {
        SCOPED_TRACE(program);
        prepare("heptane-droplet", {{"finalTime", "3.6e-3"}});
        std::string log;
        ASSERT_EQ(run(program, log), 0) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        EXPECT_GT(hottestSaved(), 2000.0);
    }
}

TEST_F(VariantRun, SolverARedistributesAtEveryPassPastTheFixedRise)
{
    // A hot shell 400 K above initialTemperature from the start, on the fixed grid.
    prepare("heptane-droplet", {{"finalTime", "1e-7"}, {"adaptiveGrid", "0"}, {"basePts", "40"},
                                {"initialTemperature", "500"}});
    std::ofstream("input.dat", std::ios::app) << "JJRG=1\n";
    // Each restart begins with a tenth of the last step, so the steps shrink until the
    // integrator gives up; the passes up to then are what counts here. Every pass that got
    // past its step printed its peak temperature, all above the rise, and must redistribute,
    // also the last one whose restart may then fail. Every pass crowds the points further at
    // the front, so the last may instead be refused because two points would coincide.
    std::string log;
    run(SOLVER_A, log);
    const size_t passes = count(log, "Maximum temperature is : ");
    const size_t done = count(log, "REGRID Complete!Restarting Problem at");
    const bool lastRefused = log.find("Remap: ") != std::string::npos;
    EXPECT_GT(passes, 1u);
    EXPECT_EQ(done + (lastRefused ? 1 : 0), passes);
    EXPECT_EQ(count(log, "Reinitialized!Calculating Initial Conditions:"), done);
}

} // namespace
