#pragma once
// The keys of input.dat that fill the problem record: their defaults, their tables in reading
// order, and the readers of the chemistry (which build the gas objects) and of the droplet. The
// readers return 0, or -1 after printing why.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "problem/UserData.h"
#include "problem/parse.h"

// The value of every key that has one before input.dat is read.
void setSaneDefaults(UserData data);
// The keys read first, in their order (the geometry, the problem, the tolerances, the outputs).
std::vector<keyTag> leadingKeys(UserData data);
// Reads the keys of a table into the record (readKeys with the record as context).
int readTable(FILE* input, UserData data, const std::vector<keyTag>& keys);
// chemistryFile (YAML, or Chemkin converted into the working folder), transportModel and
// mixtureComposition, each building its object on the value.
int readChemistry(FILE* input, UserData data);
// The keys read after the droplet: nThreads, the Jacobian and block-solver choices and, as the
// form says, the redistribution keys and deltaT.
int readTrailingKeys(FILE* input, UserData data, const loadingFormTag* form);
// Droplet readers: the two-component droplet (dropletComposition and dropletDensity, each listing
// propane and n-heptane) and the one-component droplet of the variant builds (dropletComposition
// names one species of the mechanism; its mass follows from the record's dropletLaws, and
// liquidModel, when given, can only be fixed: a build of fixed laws is refused any other, by name).
int readTwoComponentDroplet(FILE* input, UserData data, const loadingFormTag* form);
int readOneComponentDroplet(FILE* input, UserData data, const loadingFormTag* form);
// Every key name of the record's tables and readers.
std::vector<const char*> recordKeyNames();
// The list of those keys for solver --help: the numeric ones with type, default and the values
// allowed, then the text, list and choice keys.
void printRecordKeys(FILE* f);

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
