#pragma once
// The problem record shared by every solver module and handed to the integrator as user data.
#include <cstddef>
#include <cstdio>
#include <string>

namespace gas {
class IdealGasMix;
class Transport;
}
struct gridTag;
struct jacobianWorkTag;
struct hdf5OutputTag;

// How the integrator forms its iteration matrix.
enum jacobianKind { structuredJacobianKind, differenceJacobianKind };
// How the droplet's liquid evolves (see model/liquidModel.h).
enum liquidModelKind { fixedLiquidKind, wellMixedLiquidKind, diffusionLiquidKind };
// Most points of the liquid grid of a resolved droplet.
constexpr size_t liquidPointsLimit = 200;
// Precision of the block-tridiagonal solver: the solver's choice (double), double, single, or
// single-precision factors with solves refined in double.
enum blockSolverPrecisionKind { autoPrecisionKind, doublePrecisionKind, singlePrecisionKind, mixedPrecisionKind };
// Gas radiation in the energy equation: none, or the optically thin loss (model/radiation.h).
enum radiationKind { noRadiationKind, opticallyThinRadiationKind };
// Where the profiles go: output.dat (text) or output.h5 with the history and the summary (hdf5).
enum outputFormatKind { textOutputKind, hdf5OutputKind };
// The species that radiate: CO2, H2O, CO, CH4, in this order.
constexpr int radiatingSpeciesCount = 4;

// Fixed property laws of a one-component droplet; T is the surface temperature [K]. A law may
// return NaN outside its range, which the residual treats as a failed evaluation.
struct dropletLawsTag {
    double density;                          // kg/m^3
    double (*heatCapacity)(double T);        // J/(kg K)
    double (*heatOfVaporisation)(double T);  // J/kg
    double (*vapourPressure)(double T);      // Pa
};

struct UserDataTag {
    gas::IdealGasMix* gas;
    gas::Transport* trans;
    char dropletSpecies[2][10];
    double dropletComposition[2];
    double dropletDensity[2];
    double dropletMassFractions[2];
    double dropletMeanDensity;
    double gamma[2];
    double domainLength;
    double Rd;
    double dropletMass;
    double gasMass;
    int metric;
    size_t nsp, neq, nvar;
    size_t kT, kY, kR, kP, kMdot;
    size_t kLiquid; // first entry of the liquid model's slots in a point block, after the gas's
    int liquidModel; // a liquidModelKind
    // The resolved droplet (liquidModel diffusion): its points, from the surface (1) to the
    // centre, at the liquid mass fractions inside them liquidEta (1 at the surface, 0 at the
    // centre), and the factors on its diffusivity and conductivity.
    size_t liquidPoints;
    double liquidEta[liquidPointsLimit];
    double liquidDiffusivityFactor, liquidConductivityFactor;
    size_t kBath;
    size_t kOxidizer;
    size_t kDrop[2];
    double mdot;
    int constantPressure;
    double dPdt;
    double initialTemperature;
    double initialPressure;
    int problemType;
    int quasiSteady;
    double QDot;
    double kernelSize;
    double ignTime;
    double* innerMassFractions;
    double wallTemperature;
    double isotherm;
    double finalTime;
    double tNow;
    int reflectProblem;
    double mixingWidth;
    double shift;
    double firstRadius;
    int dryRun;
    double relativeTolerance;
    double radiusTolerance;
    double temperatureTolerance;
    double pressureTolerance;
    double massFractionTolerance;
    double bathGasTolerance;
    double MdotTolerance;
    double initialConditionTimeLimit; // wall time a search of consistent initial conditions may take [s]
    int setConstraints;
    int suppressAlg;
    int nSaves;
    int writeEveryRegrid;
    int csvOutput; // 1: every saved profile also as profiles/profile_NNNNNN.csv
    FILE* output;              // output.dat; nullptr with outputFormat hdf5
    int outputFormat;          // an outputFormatKind
    hdf5OutputTag* hdf5Output; // output.h5 with outputFormat hdf5, else nullptr
    int writeRates;
    FILE* gridOutput;
    FILE* globalOutput;
    int adaptiveGrid;
    int moveGrid;
    double surfaceRefinement; // droplet-surface points per basePts (0: none); see surfaceGrid.h
    double Rg;
    size_t npts;
    double gridOffset;
    gridTag* grid;
    double* uniformGrid;
    int dirichletInner;
    int dirichletOuter;
    int nThreads;
    int jacobian; // a jacobianKind
    int blockSolverPrecision; // a blockSolverPrecisionKind
    int radiation;            // a radiationKind
    size_t kRadiating[radiatingSpeciesCount]; // species numbers (from 1); 0 where the mechanism lacks one
    // The mechanism file the gas objects read and the transport model, for the objects of
    // threads 1 .. nThreads-1 (threadGas, threadTrans; nullptr with one thread): every thread
    // evaluates its grid points in objects of its own.
    std::string mechanismFile;
    std::string transportModel;
    gas::IdealGasMix** threadGas;
    gas::Transport** threadTrans;
    jacobianWorkTag* jacobianWork; // of the structured Jacobian, owned by the integrator set-up
    double* timescale;
    FILE* timescaleOutput;
    double PCAD;
    double RGTC;
    int JJRG;
    double deltaT;
    FILE* rxnROPOutput;
    FILE* spROPOutput;
    // The one-component droplet of a variant build; nullptr for the two-component droplet.
    const dropletLawsTag* dropletLaws;
};
typedef UserDataTag* UserData;

// What a solver build reads and derives beyond the keys every build shares: its droplet keys and
// liquid data, whether it reads the redistribution keys (PCAD, RGTC, JJRG) and deltaT, and how
// many of the output files (output.dat, globalOutput.dat, grid.dat, timeScale.dat, rxnROP.dat,
// spROP.dat, in this order) it creates. The hooks return 0, or -1 after printing why.
struct loadingFormTag {
    int (*readDroplet)(FILE* input, UserData data, const loadingFormTag* form);
    int (*deriveDroplet)(UserData data); // runs once the gas mixture and the offsets exist
    int readRegridKeys;
    int readDeltaT;
    int outputFiles;
    const dropletLawsTag* dropletLaws; // becomes the record's; nullptr: two-component droplet
    const char* program;               // the build's name in messages
};

// The unit of initialPressure [Pa].
constexpr double atmosphere = 101325.0;

// The gas object and transport manager of thread t (0 <= t < nThreads).
inline gas::IdealGasMix* gasOfThread(const UserDataTag* data, int t) { return t == 0 ? data->gas : data->threadGas[t]; }
inline gas::Transport* transportOfThread(const UserDataTag* data, int t)
{
    return t == 0 ? data->trans : data->threadTrans[t];
}
// Entries of a point block that belong to the gas: R, T, the mass fractions, P, Mdot.
inline size_t gasColumns(const UserDataTag* data) { return data->kMdot + 1; }
// The word of the key liquidModel for a liquidModelKind.
inline const char* liquidModelName(int kind)
{
    return kind == wellMixedLiquidKind ? "wellMixed" : kind == diffusionLiquidKind ? "diffusion" : "fixed";
}
// Number of liquid components of the record's droplet (1 or 2).
inline size_t dropletComponents(const UserDataTag* data) { return data->dropletLaws ? 1 : 2; }
