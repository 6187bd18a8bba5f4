// Loading of the problem record: the set-up derived from its keys, and release.
#include "setup/problemSetup.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "common/messages.h"
#include "gas/IdealGasMix.h"
#include "gas/Transport.h"
#include "model/liquidDiffusion.h"
#include "model/liquidModel.h"
#include "grid/gridRoutines.h"
#include "grid/surfaceGrid.h"
#include "io/hdf5Output.h"
#include "model/activityCoefficients.h"
#include "model/liquidProperties.h"
#include "model/radiation.h"
#include "problem/inputKeys.h"

namespace {

// The mechanism's species of the name, case ignored (npos when there is none).
size_t speciesNamed(const gas::IdealGasMix* mixture, const char* name)
{
    const size_t exact = mixture->speciesIndex(name);
    if (exact != gas::npos) return exact;
    for (size_t k = 0; k < mixture->nSpecies(); ++k)
        if (strcasecmp(mixture->speciesName(k).c_str(), name) == 0) return k;
    return gas::npos;
}

// The radiating species the mechanism has; the others drop out.
void findRadiatingSpecies(UserData data)
{
    for (int s = 0; s < radiatingSpeciesCount; s++) {
        const size_t k = speciesNamed(data->gas, radiatingSpeciesNames[s]);
        data->kRadiating[s] = k == gas::npos ? 0 : k + 1;
    }
}

// Droplet mass per unit area factor, rho R^(m+1)/(m+1) for metric m.
double dropletMassOf(const UserDataTag* data)
{
    const double dimension = data->metric + 1.0;
    return data->dropletMeanDensity * std::pow(data->Rd, dimension) / dimension;
}

// Molecular weights of the first count droplet species, whose names take the mechanism's
// spelling; -1 with a message for a name the mechanism lacks. A component of zero fraction need
// not be a species of the mechanism; its weight is unused.
int dropletWeights(UserData data, int count, double* W)
{
    for (int i = 0; i < count; ++i) {
        const size_t k = speciesNamed(data->gas, data->dropletSpecies[i]);
        if (k == gas::npos && count == 2 && data->dropletComposition[i] == 0.0) {
            W[i] = 1.0;
            continue;
        }
        if (k == gas::npos) {
            reportError("dropletComposition names %s, which is not a species of the mechanism!\n", data->dropletSpecies[i]);
            return -1;
        }
        const std::string name = data->gas->speciesName(k);
        if (name.size() < sizeof data->dropletSpecies[i]) strcpy(data->dropletSpecies[i], name.c_str());
        W[i] = data->gas->molecularWeight(k);
    }
    return 0;
}

int deriveTwoComponentDroplet(UserData data)
{
    double W[2];
    if (dropletWeights(data, 2, W) != 0) return -1;
    const double* X = data->dropletComposition;
    const double mixtureWeight = W[0] * X[0] + W[1] * X[1];
    double* Y = data->dropletMassFractions;
    Y[0] = W[0] * X[0] / mixtureWeight;
    Y[1] = W[1] * X[1] / mixtureWeight;
    data->dropletMeanDensity = data->dropletDensity[0] * Y[0] + data->dropletDensity[1] * Y[1];
    printf("Density of droplet is: %.3f [kg/m^3]\n", data->dropletMeanDensity);
    data->dropletMass = dropletMassOf(data);
    // The table of problemType 2 brings its own pressure, checked where it is read.
    if (data->problemType != 2 &&
        checkLiquidPressure(X, atmosphere * data->initialPressure, "initialPressure") != 0)
        return -1;
    getGamma(data->dropletComposition, data->gamma);
    printf("Gamma of Propane and n-heptane are %.3f and %.3f .\n", data->gamma[0], data->gamma[1]);
    return 0;
}

// A size read as a negative number wraps to one whose byte count overflows; that is refused
// here, since the array new-expression would throw even in its non-throwing form.
double* newArray(size_t n)
{
    double* array = n <= SIZE_MAX / sizeof(double) ? new (std::nothrow) double[n]() : nullptr;
    if (!array) reportError("Allocation Failed!\n");
    return array;
}

int buildGrid(FILE* input, UserData data)
{
    if (data->adaptiveGrid == 1) {
        data->grid = new (std::nothrow) gridTag();
        if (!data->grid) {
            reportError("Allocation Failed!\n");
            return -1;
        }
        if (getGridSettings(input, data->grid) != 0) return -1;
        data->grid->surfacePts = surfacePoints(data, data->grid->basePts);
        if (initializeGrid(data->grid) != 0 || reGrid(data->grid, data->grid->position) != 0) return -1;
        data->npts = data->grid->nPts;
    } else {
        data->uniformGrid = newArray(data->npts);
        if (!data->uniformGrid) return -1;
    }
    data->neq = data->nvar * data->npts;
    return 0;
}

// The profiles go to output.dat, or with outputFormat hdf5 to output.h5 instead.
int openOutputFiles(UserData data, int count)
{
    const char* const names[] = {"output.dat", "globalOutput.dat", "grid.dat",
                                 "timeScale.dat", "rxnROP.dat", "spROP.dat"};
    FILE** const files[] = {&data->output, &data->globalOutput,
                            &data->gridOutput, &data->timescaleOutput, &data->rxnROPOutput, &data->spROPOutput};
    const bool hdf5 = data->outputFormat == hdf5OutputKind;
    if (hdf5 && !(data->hdf5Output = openHdf5Output("output.h5", data->problemType == 3))) return -1;
    for (int i = hdf5 ? 1 : 0; i < count; ++i) {
        // A run from restart.bin may continue the files of the run that wrote it (see runOutput.h).
        *files[i] = fopen(names[i], data->problemType == 3 ? "a" : "w");
        if (!*files[i]) {
            reportError("Could not create output file %s!\n", names[i]);
            return -1;
        }
    }
    return 0;
}

int allocateWorkArrays(UserData data)
{
    data->innerMassFractions = newArray(data->nsp);
    if (!data->innerMassFractions) return -1;
    data->timescale = newArray(data->npts * data->nsp);
    return data->timescale ? 0 : -1;
}

// Every key that some loading form reads, from the tables themselves.
std::vector<const char*> knownKeys()
{
    std::vector<const char*> names = recordKeyNames();
    gridTag grid{};
    for (const keyTag& key : gridKeys(&grid)) names.push_back(key.name);
    return names;
}

void warnAboutUnknownKeys(FILE* input)
{
    const std::vector<const char*> known = knownKeys();
    warnUnknownKeys(input, known.data(), known.size());
}

// The objects of threads 1 .. nThreads-1; thread 0 uses gas and trans.
int buildThreadGas(UserData data)
{
    if (data->nThreads < 2) return 0;
    const size_t n = static_cast<size_t>(data->nThreads);
    data->threadGas = new gas::IdealGasMix*[n]();
    data->threadTrans = new gas::Transport*[n]();
    // Each thread reads the mechanism and fits its transport manager at the same time as the
    // others; a failure is reported afterwards, in thread order.
    std::vector<std::exception_ptr> failures(n);
#pragma omp parallel for schedule(static, 1) num_threads(data->nThreads - 1)
    for (size_t t = 1; t < n; t++) {
        try {
            data->threadGas[t] = new gas::IdealGasMix(data->mechanismFile, "");
            data->threadTrans[t] = gas::newTransportMgr(data->transportModel, data->threadGas[t], 0, 1);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    }
    for (size_t t = 1; t < n; t++)
        if (failures[t]
            && underLibraryHandler("chemistryFile", data->mechanismFile.c_str(), [&] { std::rethrow_exception(failures[t]); })
                   != 0)
            return -1;
    return 0;
}

void releaseThreadGas(UserData data)
{
    if (!data->threadGas) return;
    for (int t = 1; t < data->nThreads; t++) {
        delete data->threadTrans[t];
        delete data->threadGas[t];
    }
    delete[] data->threadTrans;
    delete[] data->threadGas;
    data->threadTrans = nullptr;
    data->threadGas = nullptr;
}

int fillUserData(FILE* input, UserData data, const loadingFormTag* form)
{
    warnAboutUnknownKeys(input);
    if (readTable(input, data, leadingKeys(data)) != 0 || readChemistry(input, data) != 0 || form->readDroplet(input, data, form) != 0 ||
        readTrailingKeys(input, data, form) != 0 || buildThreadGas(data) != 0)
        return -1;
    setOffsets(data);
    findRadiatingSpecies(data);
    if (form->deriveDroplet(data) != 0 || buildGrid(input, data) != 0
        || (resolvesLiquid(data) && placeLiquidPoints(data) != 0) || openOutputFiles(data, form->outputFiles) != 0)
        return -1;
    return allocateWorkArrays(data);
}

template <typename T>
void deleteObject(T*& object, bool announce, const char* line)
{
    if (!object) return;
    delete object;
    object = nullptr;
    if (announce) puts(line);
}

void deleteArray(double*& array, bool announce, const char* line)
{
    if (!array) return;
    delete[] array;
    array = nullptr;
    if (announce) puts(line);
}

void closeFile(FILE*& file, bool announce, const char* line)
{
    if (!file) return;
    fclose(file);
    file = nullptr;
    if (announce) puts(line);
}

// Releases every part the record holds. A failed load releases silently, so that its own
// message stays the last word before the driver's.
void releaseUserData(UserData data, bool announce)
{
    if (data) {
        releaseThreadGas(data);
        deleteObject(data->trans, announce, "Transport Deleted!");
        deleteObject(data->gas, announce, "Gas Deleted!");
        if (data->grid) {
            deleteArray(data->grid->xOld, announce, "old grid array Deleted!");
            deleteArray(data->grid->x, announce, "current grid array Deleted!");
            deleteObject(data->grid, announce, "grid object Freed!");
        }
        deleteArray(data->uniformGrid, announce, "uniformGrid deleted!");
        deleteArray(data->innerMassFractions, announce, "innerMassFractions array Deleted!");
        closeFile(data->output, announce, "Output File Cleared from Memory!");
        closeHdf5Output(data->hdf5Output);
        data->hdf5Output = nullptr;
        closeFile(data->gridOutput, announce, "Grid Output File Cleared from Memory!");
        closeFile(data->globalOutput, announce, "Global Output File Cleared from Memory!");
        closeFile(data->timescaleOutput, announce, "Characteristic Timescale Output File Cleared from Memory!");
        // Released without a line of their own, so that nothing the record owns outlives it.
        deleteArray(data->timescale, false, "");
        closeFile(data->rxnROPOutput, false, "");
        closeFile(data->spROPOutput, false, "");
        delete data;
    }
    if (announce) puts("\n");
}

const loadingFormTag twoComponentDroplet = {readTwoComponentDroplet, deriveTwoComponentDroplet, 1, 1, 6, nullptr,
                                            "solver"};

} // namespace

int deriveOneComponentDroplet(UserData data)
{
    double W;
    if (dropletWeights(data, 1, &W) != 0) return -1;
    data->dropletComposition[0] = 1.0;
    data->dropletMassFractions[0] = 1.0;
    data->dropletMeanDensity = data->dropletLaws->density;
    data->dropletMass = dropletMassOf(data);
    return 0;
}

UserData loadUserData(FILE* input, const loadingFormTag* form)
{
    UserData data = new (std::nothrow) UserDataTag();
    if (!data) {
        reportError("Allocation Failed!\n");
        return nullptr;
    }
    setSaneDefaults(data);
    data->dropletLaws = form->dropletLaws;
    // The named steps catch their libraries' errors; this catches the rest (an allocation).
    int status = -1;
    if (underLibraryHandler("loading", "input.dat", [&] { status = fillUserData(input, data, form); }) != 0 ||
        status != 0) {
        releaseUserData(data, false);
        return nullptr;
    }
    return data;
}

UserData allocateUserData(FILE* input)
{
    return loadUserData(input, &twoComponentDroplet);
}

void freeUserData(UserData data)
{
    releaseUserData(data, true);
}

void setOffsets(UserData data)
{
    data->kR = 0;
    data->kT = data->kR + 1;
    data->kY = data->kT + 1;
    data->kP = data->kY + data->nsp;
    data->kMdot = data->kP + 1;
    data->kLiquid = data->kMdot + 1;
    data->nvar = data->nsp + 4 + liquidSlotCount(data->liquidModel);
}

void printInputKeys()
{
    printRecordKeys(stdout);
    puts("  with adaptiveGrid=1, all required:");
    gridTag grid{};
    printKeyRows(stdout, gridKeys(&grid));
}
