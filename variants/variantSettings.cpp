// The six variant builds side by side. The grid-generator form of each build is chosen where
// its program is linked (variants/CMakeLists.txt): a and b the solver's, c the even correction,
// d to f the form of gridcheck.
#include "variant.h"

#include "dropletLaws.h"
#include "moveChecks.h"
#include "problem/inputKeys.h"
#include "setup/problemSetup.h"

namespace {

// Loading: the one droplet species, whether PCAD/RGTC/JJRG are read, the output files created
// (output, globalOutput, grid, and timeScale when four) and the build's program name.
constexpr loadingFormTag oneComponent(const dropletLawsTag* laws, int readRegridKeys, int outputFiles,
                                      const char* program)
{
    return {readOneComponentDroplet, deriveOneComponentDroplet, readRegridKeys, 0, outputFiles, laws, program};
}

//                                                 trigger  from T0  rtol   T     R     P    Mdot   Y     bath
const toleranceRelaxationTag relaxAfterIgnition = {400.0,   1,       1e-3, {1e-3, 1e-5, 1e-3, 1e-10, 1e-6, 1e-5}};
const toleranceRelaxationTag relaxAtFlame       = {1800.0,  0,       1e-3, {0.1,  1e-5, 1.0,  1e-9,  1e-8, 1e-4}};

const double noRedistribution = 0.0;

} // namespace

// loading, centring, move check, relaxation, relax before step, floor, peak line,
// redistribution rise, timescales, dt in the statistics line
const variantTag solverA = {oneComponent(&heptaneLikeLiquid, 1, 4, "solver-a"), centreOnFlame, &solverMoveCheck,
                            &relaxAfterIgnition, 0, 1, 1, 400.0, 0, 1};
const variantTag solverB = {oneComponent(&heptaneLikeLiquid, 0, 4, "solver-b"), centreOnGridCurvatureAnnounced,
                            &moveCheckB, &relaxAtFlame, 1, 1, 0, noRedistribution, 0, 1};
const variantTag solverC = {oneComponent(&heptaneLikeLiquid, 0, 4, "solver-c"), centreOnGridCurvatureAnnounced,
                            &moveCheckC, &relaxAtFlame, 1, 1, 0, noRedistribution, 0, 1};
const variantTag solverD = {oneComponent(&heptaneLikeLiquid, 0, 4, "solver-d"), centreOnGridCurvature,
                            &moveCheckD, &relaxAtFlame, 1, 1, 0, noRedistribution, 1, 1};
const variantTag solverE = {oneComponent(&heptaneLikeLiquid, 0, 4, "solver-e"), centreOnGridCurvature,
                            &moveCheckE, &relaxAtFlame, 1, 1, 0, noRedistribution, 1, 1};
const variantTag solverF = {oneComponent(&waterLikeLiquid, 0, 3, "solver-f"), centreOnGridCurvature,
                            &moveCheckF, nullptr, 0, 0, 0, noRedistribution, 0, 0};
