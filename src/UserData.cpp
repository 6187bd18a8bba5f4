// The problem record: defaults, loading and validation of input.dat, and release.
#include "UserData.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gas/IdealGasMix.h"
#include "gas/Transport.h"
#include "gas/chemkin.h"
#include "gridRoutines.h"
#include "liquidProperties.h"
#include "parse.h"
#include "surfaceGrid.h"

namespace {

const int bufferSize = 200;
const double atmosphere = 101325.0;

// More threads than processors only slow a run down; a huge count exhausts memory.
const double mostThreads = static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));

bool isPremixed(const void* context) { return static_cast<const UserDataTag*>(context)->problemType == 0; }
// The one-time redistribution writes its new mass coordinate into uniformGrid, which exists
// only with the fixed grid.
bool isRedistributionOnFixedGrid(double value, const void* context)
{
    return value != 1.0 || static_cast<const UserDataTag*>(context)->adaptiveGrid == 0;
}

const limitsTag problemTypes = {0.0, 3.0, false};
const limitsTag metrics = {0.0, 2.0, false};
const limitsTag surfaceRefinements = {0.0, 10.0, false};

// The keys read first, in their order; a key is one row.
std::vector<keyTag> leadingKeys(UserData data)
{
    return {
        {"basePts", sizeKey, &data->npts, always, positiveNumber, "Enter non-zero basePts!\n", nullptr, maxGridPoints},
        {"domainLength", doubleKey, &data->domainLength, always, positiveNumber, "domainLength error!\n"},
        {"Rd", doubleKey, &data->Rd, always, positiveNumber, "Rd error!\n"},
        {"constantPressure", intKey, &data->constantPressure, always, flag, "constantPressure error!\n"},
        {"problemType", intKey, &data->problemType, always, problemTypes,
         "include valid problemType!\n"
         "0: premixed combustion with NO equilibrated ignition kernel\n"
         "1: premixed combustion WITH equilibrated ignition kernel\n"
         "2: arbitrary initial conditions\n"
         "3: Restart\n"},
        {"quasiSteady", intKey, &data->quasiSteady, always, flag,
         "include valid quasiSteady!\n"
         "0: The droplet surface recedes and the droplet losses mass\n"
         "1: The droplet surface does not move and the droplet mass is constant\n"},
        {"dPdt", doubleKey, &data->dPdt, nullptr, anyNumber, ""},
        {"Rg", doubleKey, &data->Rg, nullptr, positiveNumber, "Rg must be greater than 0"},
        {"reflectProblem", intKey, &data->reflectProblem, nullptr, flag,
         "Invalid entry for reflectProblem! Can be only 1 or 0.\n"},
        {"mdot", doubleKey, &data->mdot, nullptr, anyNumber, ""},
        {"initialTemperature", doubleKey, &data->initialTemperature, always, positiveNumber,
         "Enter positive initialTemperature in K!\n"},
        {"initialPressure", doubleKey, &data->initialPressure, always, positiveNumber,
         "Enter positive initialPressure in atm!\n"},
        {"metric", intKey, &data->metric, nullptr, metrics,
         "Invalid entry for metric!\n0: Cartesian\n1: Cylindrical\n2: Spherical\n"},
        {"QDot", doubleKey, &data->QDot, isPremixed, anyNumber, "Need to specify QDot for problemType 0!\n"},
        {"kernelSize", doubleKey, &data->kernelSize, isPremixed, anyNumber,
         "Need to specify kernelSize for problemType 0!\n"},
        {"ignTime", doubleKey, &data->ignTime, isPremixed, anyNumber, "Need to specify ignTime for problemType 0!\n"},
        {"mixingWidth", doubleKey, &data->mixingWidth, always, anyNumber, "Need to specify mixingWidth!\n"},
        {"shift", doubleKey, &data->shift, nullptr, anyNumber, ""},
        {"firstRadius", doubleKey, &data->firstRadius, nullptr, anyNumber, ""},
        {"wallTemperature", doubleKey, &data->wallTemperature, nullptr, positiveNumber, ""},
        {"dirichletInner", intKey, &data->dirichletInner, nullptr, flag, "dirichletInner can either be 0 or 1!\n"},
        {"dirichletOuter", intKey, &data->dirichletOuter, nullptr, flag, "dirichletOuter can either be 0 or 1!\n"},
        {"adaptiveGrid", intKey, &data->adaptiveGrid, always, flag, "specify adaptiveGrid as 0 or 1!\n"},
        {"moveGrid", intKey, &data->moveGrid, always, flag, "specify moveGrid as 0 or 1!\n"},
        {"isotherm", doubleKey, &data->isotherm, always, anyNumber, "specify temperature of isotherm!\n"},
        {"gridOffset", doubleKey, &data->gridOffset, nullptr, anyNumber, ""},
        {"surfaceRefinement", doubleKey, &data->surfaceRefinement, nullptr, surfaceRefinements,
         "surfaceRefinement must be a number from 0 to 10!\n"},
        {"nSaves", intKey, &data->nSaves, nullptr, positiveNumber, "nSaves must be greater than 0!\n"},
        {"writeRates", intKey, &data->writeRates, nullptr, flag, "writeRates must either be 0 or 1!\n"},
        {"writeEveryRegrid", intKey, &data->writeEveryRegrid, nullptr, flag,
         "writeEveryRegrid must either be 0 or 1!\n"},
        {"csvOutput", intKey, &data->csvOutput, nullptr, flag, "csvOutput must either be 0 or 1!\n"},
        {"setConstraints", intKey, &data->setConstraints, nullptr, flag, "setConstraints must either be 0 or 1!\n"},
        {"suppressAlg", intKey, &data->suppressAlg, nullptr, flag, "suppressAlg must either be 0 or 1!\n"},
        {"dryRun", intKey, &data->dryRun, nullptr, flag, "dryRun must either be 0 or 1!\n"},
        {"finalTime", doubleKey, &data->finalTime, nullptr, positiveNumber, ""},
        {"relativeTolerance", doubleKey, &data->relativeTolerance, nullptr, positiveNumber, ""},
        {"radiusTolerance", doubleKey, &data->radiusTolerance, nullptr, positiveNumber, ""},
        {"temperatureTolerance", doubleKey, &data->temperatureTolerance, nullptr, positiveNumber, ""},
        {"pressureTolerance", doubleKey, &data->pressureTolerance, nullptr, positiveNumber, ""},
        {"massFractionTolerance", doubleKey, &data->massFractionTolerance, nullptr, positiveNumber, ""},
        {"bathGasTolerance", doubleKey, &data->bathGasTolerance, nullptr, positiveNumber, ""},
        {"MdotTolerance", doubleKey, &data->MdotTolerance, nullptr, positiveNumber, ""},
    };
}

// The keys read after the droplet.
std::vector<keyTag> threadKeys(UserData data)
{
    return {
        {"nThreads", intKey, &data->nThreads, nullptr, positiveNumber, "nThreads must be greater than 0!\n", nullptr,
         mostThreads},
    };
}

// Read by the forms with readRegridKeys.
std::vector<keyTag> redistributionKeys(UserData data)
{
    return {
        {"PCAD", doubleKey, &data->PCAD, nullptr, anyNumber, ""},
        {"RGTC", doubleKey, &data->RGTC, nullptr, anyNumber, ""},
        {"JJRG", intKey, &data->JJRG, nullptr, anyNumber,
         "JJRG=1 needs adaptiveGrid=0: the one-time redistribution works on the fixed grid!\n",
         isRedistributionOnFixedGrid},
    };
}

// Read by the forms with readDeltaT.
std::vector<keyTag> riseKeys(UserData data)
{
    return {
        {"deltaT", doubleKey, &data->deltaT, nullptr, anyNumber, ""},
    };
}

int readTable(FILE* input, UserData data, const std::vector<keyTag>& keys)
{
    return readKeys(input, keys.data(), keys.size(), data);
}

// Keys naming one of two words, the first the default; the value is the word's index.
struct choiceKeyTag {
    const char* name;
    const char* words[2];
};
const choiceKeyTag jacobianKey = {"jacobian", {"structured", "difference"}};
const choiceKeyTag blockSolverPrecisionKey = {"blockSolverPrecision", {"auto", "double"}};

// An absent key leaves value as it is; another word stops the load naming the two allowed.
int readChoiceKey(FILE* input, const choiceKeyTag& key, int* value)
{
    char text[bufferSize] = "";
    if (parseNumber(input, key.name, bufferSize, text) != 0) return 0;
    for (int k = 0; k < 2; k++)
        if (strcmp(text, key.words[k]) == 0) {
            *value = k;
            return 0;
        }
    printf("%s: \"%s\" is not %s or %s\n", key.name, text, key.words[0], key.words[1]);
    return -1;
}

int readTrailingKeys(FILE* input, UserData data, const loadingFormTag* form)
{
    if (readTable(input, data, threadKeys(data)) != 0) return -1;
    if (readChoiceKey(input, jacobianKey, &data->jacobian) != 0
        || readChoiceKey(input, blockSolverPrecisionKey, &data->blockSolverPrecision) != 0)
        return -1;
    if (form->readRegridKeys && readTable(input, data, redistributionKeys(data)) != 0) return -1;
    if (form->readDeltaT && readTable(input, data, riseKeys(data)) != 0) return -1;
    return 0;
}

// Runs one step that calls a library; the libraries report failure by throwing (their own
// errors, the YAML reader's, a stream's or an allocation's), which ends loading here with the
// name of the key and the file or text the step was given.
template <typename Step>
int underLibraryHandler(const char* key, const char* text, Step step)
{
    try {
        step();
        return 0;
    } catch (const std::exception& e) {
        puts("Error:");
        // The libraries' own errors about a file start with its name.
        if (text[0] != '\0' && strncmp(e.what(), text, strlen(text)) == 0)
            puts(e.what());
        else
            printf("%s %s: %s\n", key, text, e.what());
    } catch (...) {
        puts("Error:");
        printf("%s %s: unknown failure\n", key, text);
    }
    return -1;
}

// A missing text key prints message; otherwise the value lands in value (bufferSize characters).
// The buffer starts empty, since a value without a word leaves it as it was.
int readText(FILE* input, const char* key, char* value, const char* message)
{
    value[0] = '\0';
    if (parseNumber(input, key, bufferSize, value) == 0) return 0;
    puts(message);
    return -1;
}

// A mechanism in Chemkin form (told by its content), with its optional thermoFile and
// transportFile, is converted into convertedMechanism in the working folder, which the run reads.
const char* const convertedMechanism = "converted-mechanism.yaml";
const char* const chemkinFileKeys[] = {"thermoFile", "transportFile"};

void buildMechanism(FILE* input, UserData data, const char* chemistryFile)
{
    // A folder would fail inside the YAML reader, which then loses memory.
    struct stat status;
    if (stat(chemistryFile, &status) == 0 && !S_ISREG(status.st_mode))
        throw std::runtime_error("not a regular file");
    const char* file = chemistryFile;
    if (gas::isChemkinFile(chemistryFile)) {
        char thermo[bufferSize] = "", transport[bufferSize] = "";
        parseNumber(input, chemkinFileKeys[0], bufferSize, thermo);
        parseNumber(input, chemkinFileKeys[1], bufferSize, transport);
        gas::convertChemkinFile(chemistryFile, thermo, transport, convertedMechanism);
        printf("Chemkin mechanism converted into %s\n", convertedMechanism);
        file = convertedMechanism;
    }
    snprintf(data->mechanismFile, sizeof data->mechanismFile, "%s", file);
    data->gas = new gas::IdealGasMix(file, "");
    data->nsp = data->gas->nSpecies();
}

void buildTransport(FILE*, UserData data, const char* text)
{
    snprintf(data->transportModel, sizeof data->transportModel, "%s", text);
    data->trans = gas::newTransportMgr(text, data->gas, 0, 1);
}

void setMixture(FILE*, UserData data, const char* text)
{
    data->gas->setState_TPX(data->initialTemperature, atmosphere * data->initialPressure, text);
}

// The text keys of the chemistry, read in this order; each builds its step on the value.
struct textKeyTag {
    const char* name;
    const char* missing; // printed when the key is absent
    void (*apply)(FILE* input, UserData data, const char* text);
};

const textKeyTag chemistryKeys[] = {
    {"chemistryFile", "Enter chemistryFile!", buildMechanism},
    {"transportModel", "Enter transportModel!", buildTransport},
    {"mixtureComposition", "Enter mixtureComposition!", setMixture},
};

int readChemistry(FILE* input, UserData data)
{
    char text[bufferSize] = "";
    for (const textKeyTag& key : chemistryKeys) {
        if (readText(input, key.name, text, key.missing) != 0 ||
            underLibraryHandler(key.name, text, [&] { key.apply(input, data, text); }) != 0)
            return -1;
    }
    return 0;
}

const char* const dropletKeys[] = {"dropletComposition", "dropletDensity"};

// The two liquid components by name, case ignored: C3H8 is propane (slot 0); NC7H16 and C7H16
// are n-heptane (slot 1). -1 for another name.
int componentSlot(const char* name)
{
    if (strcasecmp(name, "C3H8") == 0) return 0;
    if (strcasecmp(name, "NC7H16") == 0 || strcasecmp(name, "C7H16") == 0) return 1;
    return -1;
}

// Puts the two entries of a list into the slots of their components (propane, n-heptane).
int orderComponents(const char* key, char names[2][10], double values[2])
{
    const int first = componentSlot(names[0]), second = componentSlot(names[1]);
    if (first < 0 || second < 0 || first == second) {
        printf("%s must list propane (C3H8) and n-heptane (NC7H16), once each, not %s and %s!\n", key, names[0],
               names[1]);
        return -1;
    }
    if (first == 1) {
        char name[10];
        memcpy(name, names[0], sizeof name);
        memcpy(names[0], names[1], sizeof name);
        memcpy(names[1], name, sizeof name);
        std::swap(values[0], values[1]);
    }
    return 0;
}

int checkComposition(const double X[2])
{
    const bool fractions = std::isfinite(X[0]) && std::isfinite(X[1]) && X[0] >= 0.0 && X[1] >= 0.0;
    if (!fractions || std::fabs(X[0] + X[1] - 1.0) > 1e-6) {
        printf("dropletComposition: the mole fractions %g and %g must be finite, not negative and sum to 1!\n",
               X[0], X[1]);
        return -1;
    }
    return 0;
}

int checkDensities(const double rho[2])
{
    if (!(std::isfinite(rho[0]) && std::isfinite(rho[1]) && rho[0] > 0.0 && rho[1] > 0.0)) {
        printf("dropletDensity: the densities %g and %g must be positive and finite!\n", rho[0], rho[1]);
        return -1;
    }
    return 0;
}

int readTwoComponentDroplet(FILE* input, UserData data)
{
    if (parseDrop(input, dropletKeys[0], data->dropletSpecies, data->dropletComposition, bufferSize) != 0) {
        puts("Enter dropletComposition as the two liquid components with their mole fractions!");
        return -1;
    }
    char densityNames[2][10];
    if (parseDrop(input, dropletKeys[1], densityNames, data->dropletDensity, bufferSize) != 0) {
        puts("Enter dropletDensity as the two liquid components with their densities in kg/m^3!");
        return -1;
    }
    if (orderComponents(dropletKeys[0], data->dropletSpecies, data->dropletComposition) != 0 ||
        checkComposition(data->dropletComposition) != 0 ||
        orderComponents(dropletKeys[1], densityNames, data->dropletDensity) != 0 ||
        checkDensities(data->dropletDensity) != 0)
        return -1;
    return 0;
}

// The mechanism's species of the name, case ignored (npos when there is none).
size_t speciesNamed(const gas::IdealGasMix* mixture, const char* name)
{
    const size_t exact = mixture->speciesIndex(name);
    if (exact != gas::npos) return exact;
    for (size_t k = 0; k < mixture->nSpecies(); ++k)
        if (strcasecmp(mixture->speciesName(k).c_str(), name) == 0) return k;
    return gas::npos;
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
            printf("dropletComposition names %s, which is not a species of the mechanism!\n", data->dropletSpecies[i]);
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
    if (!array) puts("Allocation Failed!");
    return array;
}

int buildGrid(FILE* input, UserData data)
{
    if (data->adaptiveGrid == 1) {
        data->grid = new (std::nothrow) gridTag();
        if (!data->grid) {
            puts("Allocation Failed!");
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

int openOutputFiles(UserData data, int count)
{
    const char* const names[] = {"output.dat", "globalOutput.dat", "grid.dat",
                                 "timeScale.dat", "rxnROP.dat", "spROP.dat"};
    FILE** const files[] = {&data->output, &data->globalOutput,
                            &data->gridOutput, &data->timescaleOutput, &data->rxnROPOutput, &data->spROPOutput};
    for (int i = 0; i < count; ++i) {
        *files[i] = fopen(names[i], "w");
        if (!*files[i]) {
            printf("Could not create output file %s!\n", names[i]);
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
    UserDataTag record{};
    gridTag grid{};
    std::vector<const char*> names;
    for (const auto& table : {leadingKeys(&record), threadKeys(&record), redistributionKeys(&record),
                              riseKeys(&record), gridKeys(&grid)})
        for (const keyTag& key : table) names.push_back(key.name);
    for (const textKeyTag& key : chemistryKeys) names.push_back(key.name);
    for (const char* name : chemkinFileKeys) names.push_back(name);
    for (const char* name : dropletKeys) names.push_back(name);
    names.push_back(jacobianKey.name);
    names.push_back(blockSolverPrecisionKey.name);
    return names;
}

void warnAboutUnknownKeys(FILE* input)
{
    const std::vector<const char*> known = knownKeys();
    warnUnknownKeys(input, known.data(), known.size(), bufferSize);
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
            && underLibraryHandler("chemistryFile", data->mechanismFile, [&] { std::rethrow_exception(failures[t]); })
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
    if (readTable(input, data, leadingKeys(data)) != 0 || readChemistry(input, data) != 0 || form->readDroplet(input, data) != 0 ||
        readTrailingKeys(input, data, form) != 0 || buildThreadGas(data) != 0)
        return -1;
    setOffsets(data);
    if (form->deriveDroplet(data) != 0 || buildGrid(input, data) != 0 || openOutputFiles(data, form->outputFiles) != 0)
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

const loadingFormTag twoComponentDroplet = {readTwoComponentDroplet, deriveTwoComponentDroplet, 1, 1, 6, nullptr};

} // namespace

int readOneComponentDroplet(FILE* input, UserData data)
{
    char name[bufferSize];
    if (readText(input, "dropletComposition", name, "Enter composition of droplet!") != 0) return -1;
    // The record keeps the name in a short field; a longer one would not fit.
    if (strlen(name) >= sizeof data->dropletSpecies[0]) {
        printf("dropletComposition names %s, which is not a species of the mechanism!\n", name);
        return -1;
    }
    strcpy(data->dropletSpecies[0], name);
    return 0;
}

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

namespace {

void warnOverride(const char* key, double input, double table)
{
    if (std::fabs(table - input) > 1e-6 * std::fabs(input))
        printf("Warning: initialCondition.dat overrides %s = %g of input.dat with %g\n", key, input, table);
}

} // namespace

void warnTableOverrides(const UserDataTag* data, const double* y)
{
    const double* inner = y;
    const double* outer = y + (data->npts - 1) * data->nvar;
    warnOverride("Rd", data->Rd, inner[data->kR]);
    warnOverride("domainLength", data->domainLength, outer[data->kR] - inner[data->kR]);
    warnOverride("initialPressure", data->initialPressure, inner[data->kP] / atmosphere);
    warnOverride("initialTemperature", data->initialTemperature, outer[data->kT]);
    size_t worst = 0;
    for (size_t k = 1; k < data->nsp; ++k)
        if (std::fabs(outer[data->kY + k] - data->innerMassFractions[k]) >
            std::fabs(outer[data->kY + worst] - data->innerMassFractions[worst]))
            worst = k;
    if (std::fabs(outer[data->kY + worst] - data->innerMassFractions[worst]) > 1e-6)
        printf("Warning: initialCondition.dat overrides mixtureComposition of input.dat: the mass fraction of %s "
               "is %g there, %g at the table's outer point\n",
               data->gas->speciesName(worst).c_str(), data->innerMassFractions[worst], outer[data->kY + worst]);
}

void setSaneDefaults(UserData data)
{
    data->domainLength = 0.01;
    data->Rd = 1e-4;
    data->metric = 0;
    data->mdot = 0.0;
    data->constantPressure = 1;
    data->dPdt = 0.0;
    data->initialTemperature = 300.0;
    data->initialPressure = 1.0;
    data->problemType = 1;
    data->quasiSteady = 1;
    data->QDot = 0.0;
    data->kernelSize = 0.0; // no ignition kernel unless input.dat sizes one
    data->ignTime = 1e-9;
    data->wallTemperature = 298.0;
    data->isotherm = 1000.0;
    data->finalTime = 0.01;
    data->tNow = 0.0;
    data->reflectProblem = 0;
    data->mixingWidth = 1e-4;
    data->shift = 0.003;
    data->firstRadius = 1e-4;
    data->dryRun = 0;
    data->relativeTolerance = 1e-6;
    data->radiusTolerance = 1e-8;
    data->temperatureTolerance = 1e-6;
    data->pressureTolerance = 1e-6;
    data->massFractionTolerance = 1e-9;
    data->bathGasTolerance = 1e-6;
    // Well below the mass flux of an evaporating 100 um droplet per steradian (about 1e-9 kg/s).
    data->MdotTolerance = 1e-12;
    data->setConstraints = 0;
    data->suppressAlg = 1;
    data->nSaves = 30;
    data->writeEveryRegrid = 0;
    data->csvOutput = 0;
    data->writeRates = 0;
    data->adaptiveGrid = 0;
    data->moveGrid = 0;
    data->Rg = 1.0;
    data->gridOffset = 0.0;
    data->surfaceRefinement = 0.5;
    data->dirichletInner = 0;
    data->dirichletOuter = 0;
    data->nThreads = 1;
    data->jacobian = structuredJacobianKind;
    data->blockSolverPrecision = autoPrecisionKind;
    data->PCAD = 0.75;
    data->RGTC = 1.0;
    data->JJRG = 0;
    data->deltaT = 200.0;
}

UserData loadUserData(FILE* input, const loadingFormTag* form)
{
    UserData data = new (std::nothrow) UserDataTag();
    if (!data) {
        puts("Allocation Failed!");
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
    data->nvar = data->nsp + 4;
}
