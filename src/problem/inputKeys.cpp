// The keys of input.dat that fill the problem record: defaults, tables and readers.
#include "problem/inputKeys.h"

#include <strings.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/inputFiles.h"
#include "common/messages.h"
#include "gas/IdealGasMix.h"
#include "gas/Transport.h"
#include "gas/chemkin.h"
#include "problem/gridBounds.h"
#include "problem/inputChecks.h"

namespace {

// More threads than processors only slow a run down; a huge count exhausts memory.
const double mostThreads = static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));

const limitsTag problemTypes = {0.0, 3.0, false};
const limitsTag metrics = {0.0, 2.0, false};
const limitsTag surfaceRefinements = {0.0, 10.0, false};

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

// Keys naming one of a few words, the first the default; the value is the word's index.
struct choiceKeyTag {
    const char* name;
    std::vector<const char*> words;
};
const choiceKeyTag jacobianKey = {"jacobian", {"structured", "difference"}};
const choiceKeyTag blockSolverPrecisionKey = {"blockSolverPrecision", {"auto", "double", "single", "mixed"}};
const choiceKeyTag radiationKey = {"radiation", {"none", "opticallyThin"}};
const choiceKeyTag outputFormatKey = {"outputFormat", {"text", "hdf5"}};
const choiceKeyTag liquidModelKey = {
    "liquidModel",
    {liquidModelName(fixedLiquidKind), liquidModelName(wellMixedLiquidKind), liquidModelName(diffusionLiquidKind)}};

const limitsTag liquidPointCounts = {3.0, static_cast<double>(liquidPointsLimit), false};
const limitsTag transportFactors = {1e-6, 1e6, false};

// Read with liquidModel=diffusion: the liquid grid and the factors on its transport.
std::vector<keyTag> liquidGridKeys(UserData data)
{
    return {
        {"liquidPoints", sizeKey, &data->liquidPoints, nullptr, liquidPointCounts, ""},
        {"liquidDiffusivityFactor", doubleKey, &data->liquidDiffusivityFactor, nullptr, transportFactors, ""},
        {"liquidConductivityFactor", doubleKey, &data->liquidConductivityFactor, nullptr, transportFactors, ""},
    };
}

// The allowed words as a message lists them: "a, b or c".
std::string wordList(const std::vector<const char*>& words)
{
    std::string list = words.front();
    for (size_t k = 1; k < words.size(); k++) list += (k + 1 == words.size() ? " or " : ", ") + std::string(words[k]);
    return list;
}

// An absent key leaves value as it is; another word stops the load naming the allowed ones.
int readChoiceKey(FILE* input, const choiceKeyTag& key, int* value)
{
    std::string text;
    if (parseText(input, key.name, &text) != 0) return 0;
    for (size_t k = 0; k < key.words.size(); k++)
        if (text == key.words[k]) {
            *value = static_cast<int>(k);
            return 0;
        }
    reportError("%s: \"%s\" is not %s\n", key.name, text.c_str(), wordList(key.words).c_str());
    return -1;
}

// A missing text key prints message; otherwise the value lands in value. The value starts
// empty, since a value without a word leaves it as it was.
int readText(FILE* input, const char* key, std::string* value, const char* message)
{
    value->clear();
    if (parseText(input, key, value) == 0) return 0;
    reportError("%s\n", message);
    return -1;
}

// A mechanism in Chemkin form (told by its content), with its optional thermoFile and
// transportFile, is converted into convertedMechanism in the working folder, which the run reads.
const char* const convertedMechanism = "converted-mechanism.yaml";
const char* const chemkinFileKeys[] = {"thermoFile", "transportFile"};

void buildMechanism(FILE* input, UserData data, const char* chemistryFile)
{
    // A folder would fail inside the YAML reader, which then loses memory; a device or a pipe
    // would be read without end.
    if (isIrregularFile(chemistryFile)) throw std::runtime_error(std::string(chemistryFile) + " is not a regular file");
    const char* file = chemistryFile;
    if (gas::isChemkinFile(chemistryFile)) {
        std::string thermo, transport;
        parseText(input, chemkinFileKeys[0], &thermo);
        parseText(input, chemkinFileKeys[1], &transport);
        for (const std::string* named : {&thermo, &transport})
            if (isIrregularFile(named->c_str())) throw std::runtime_error(*named + " is not a regular file");
        gas::convertChemkinFile(chemistryFile, thermo, transport, convertedMechanism);
        printf("Chemkin mechanism converted into %s\n", convertedMechanism);
        file = convertedMechanism;
    }
    data->mechanismFile = file;
    data->gas = new gas::IdealGasMix(file, "");
    data->nsp = data->gas->nSpecies();
}

void buildTransport(FILE*, UserData data, const char* text)
{
    data->transportModel = text;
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
        reportError("%s must list propane (C3H8) and n-heptane (NC7H16), once each, not %s and %s!\n", key, names[0],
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

} // namespace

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
    // A search that has not converged in this time will not: on the examples it takes well under
    // a second, its failures up to a minute (sanitizer build).
    data->initialConditionTimeLimit = 30.0;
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
    data->radiation = noRadiationKind;
    data->liquidModel = fixedLiquidKind;
    data->outputFormat = textOutputKind;
    data->liquidPoints = 24;
    data->liquidDiffusivityFactor = 1.0;
    data->liquidConductivityFactor = 1.0;
    data->PCAD = 0.75;
    data->RGTC = 1.0;
    data->JJRG = 0;
    data->deltaT = 200.0;
}

// A key is one row.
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
        {"Rg", doubleKey, &data->Rg, nullptr, positiveNumber, "Rg must be greater than 0!\n"},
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
        // Tolerances looser than their variables' scales leave the integrator nothing to resolve.
        {"relativeTolerance", doubleKey, &data->relativeTolerance, nullptr, openUnitInterval, ""},
        {"radiusTolerance", doubleKey, &data->radiusTolerance, nullptr, positiveNumber,
         "radiusTolerance must be greater than 0 and less than domainLength!\n", isBelowRadiusScale},
        {"temperatureTolerance", doubleKey, &data->temperatureTolerance, nullptr, positiveNumber,
         "temperatureTolerance must be greater than 0 and less than initialTemperature!\n", isBelowTemperatureScale},
        {"pressureTolerance", doubleKey, &data->pressureTolerance, nullptr, positiveNumber,
         "pressureTolerance must be greater than 0 and less than initialPressure (in Pa)!\n", isBelowPressureScale},
        {"massFractionTolerance", doubleKey, &data->massFractionTolerance, nullptr, openUnitInterval, ""},
        {"bathGasTolerance", doubleKey, &data->bathGasTolerance, nullptr, openUnitInterval, ""},
        {"MdotTolerance", doubleKey, &data->MdotTolerance, nullptr, positiveNumber, ""},
        {"initialConditionTimeLimit", doubleKey, &data->initialConditionTimeLimit, nullptr, positiveNumber, ""},
    };
}

int readTable(FILE* input, UserData data, const std::vector<keyTag>& keys)
{
    return readKeys(input, keys.data(), keys.size(), data);
}

int readChemistry(FILE* input, UserData data)
{
    std::string text;
    for (const textKeyTag& key : chemistryKeys) {
        if (readText(input, key.name, &text, key.missing) != 0 ||
            underLibraryHandler(key.name, text.c_str(), [&] { key.apply(input, data, text.c_str()); }) != 0)
            return -1;
    }
    return 0;
}

int readTrailingKeys(FILE* input, UserData data, const loadingFormTag* form)
{
    if (readTable(input, data, threadKeys(data)) != 0) return -1;
    if (readChoiceKey(input, jacobianKey, &data->jacobian) != 0
        || readChoiceKey(input, blockSolverPrecisionKey, &data->blockSolverPrecision) != 0
        || readChoiceKey(input, radiationKey, &data->radiation) != 0
        || readChoiceKey(input, outputFormatKey, &data->outputFormat) != 0)
        return -1;
    if (form->readRegridKeys && readTable(input, data, redistributionKeys(data)) != 0) return -1;
    if (form->readDeltaT && readTable(input, data, riseKeys(data)) != 0) return -1;
    return 0;
}

int readTwoComponentDroplet(FILE* input, UserData data, const loadingFormTag*)
{
    if (parseDrop(input, dropletKeys[0], data->dropletSpecies, data->dropletComposition) != 0) {
        reportError("Enter dropletComposition as the two liquid components with their mole fractions!\n");
        return -1;
    }
    char densityNames[2][10];
    if (parseDrop(input, dropletKeys[1], densityNames, data->dropletDensity) != 0) {
        reportError("Enter dropletDensity as the two liquid components with their densities in kg/m^3!\n");
        return -1;
    }
    if (orderComponents(dropletKeys[0], data->dropletSpecies, data->dropletComposition) != 0 ||
        checkComposition(data->dropletComposition) != 0 ||
        orderComponents(dropletKeys[1], densityNames, data->dropletDensity) != 0 ||
        checkDensities(data->dropletDensity) != 0)
        return -1;
    if (readChoiceKey(input, liquidModelKey, &data->liquidModel) != 0) return -1;
    return data->liquidModel == diffusionLiquidKind ? readTable(input, data, liquidGridKeys(data)) : 0;
}

int readOneComponentDroplet(FILE* input, UserData data, const loadingFormTag* form)
{
    std::string name;
    if (readText(input, "dropletComposition", &name, "Enter composition of droplet!") != 0) return -1;
    // The record keeps the name in a short field; a longer one would not fit.
    if (name.size() >= sizeof data->dropletSpecies[0]) {
        reportError("dropletComposition names %s, which is not a species of the mechanism!\n", name.c_str());
        return -1;
    }
    strcpy(data->dropletSpecies[0], name.c_str());
    // Fixed laws give the liquid no composition or inner temperature that could evolve.
    if (readChoiceKey(input, liquidModelKey, &data->liquidModel) != 0) return -1;
    if (data->liquidModel == fixedLiquidKind) return 0;
    reportError("liquidModel: %s cannot run \"%s\": its droplet is one component with fixed property laws, "
                "which runs only \"%s\"\n",
                form->program, liquidModelName(data->liquidModel), liquidModelName(fixedLiquidKind));
    return -1;
}

namespace {

// Every table of numeric keys, in reading order.
std::vector<std::vector<keyTag>> numericKeyTables(UserData data)
{
    return {leadingKeys(data), threadKeys(data), redistributionKeys(data), riseKeys(data), liquidGridKeys(data)};
}

} // namespace

std::vector<const char*> recordKeyNames()
{
    UserDataTag record{};
    std::vector<const char*> names;
    for (const auto& table : numericKeyTables(&record))
        for (const keyTag& key : table) names.push_back(key.name);
    for (const textKeyTag& key : chemistryKeys) names.push_back(key.name);
    for (const char* name : chemkinFileKeys) names.push_back(name);
    for (const char* name : dropletKeys) names.push_back(name);
    names.push_back(jacobianKey.name);
    names.push_back(blockSolverPrecisionKey.name);
    names.push_back(radiationKey.name);
    names.push_back(liquidModelKey.name);
    names.push_back(outputFormatKey.name);
    return names;
}

void printRecordKeys(FILE* f)
{
    UserDataTag record{};
    setSaneDefaults(&record);
    printKeyRow(f, "key", "type", "default", "needed", "allowed");
    for (const auto& table : numericKeyTables(&record))
        printKeyRows(f, table);
    for (const textKeyTag& key : chemistryKeys) printKeyRow(f, key.name, "text", "-", "required", "");
    for (const char* name : chemkinFileKeys)
        printKeyRow(f, name, "text", "-", "optional", "read with a Chemkin chemistryFile");
    for (const char* name : dropletKeys) printKeyRow(f, name, "list", "-", "required", "");
    // The first word is the default: the kinds' first value.
    for (const choiceKeyTag* key :
         {&jacobianKey, &blockSolverPrecisionKey, &radiationKey, &liquidModelKey, &outputFormatKey})
        printKeyRow(f, key->name, "text", key->words[0], "optional", wordList(key->words).c_str());
}
