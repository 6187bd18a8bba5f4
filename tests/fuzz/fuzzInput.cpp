// libFuzzer target: the key=value reader on arbitrary input.dat text, for every value type and
// the two-component droplet lists.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "problem/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FILE* input = fmemopen(const_cast<uint8_t*>(bytes), size, "r");
    if (!input) return 0;
    FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    const int bufferSize = 100;
    int i = 0;
    unsigned long n = 0;
    double x = 0.0;
    char text[bufferSize];
    char names[2][10];
    double values[2];
    for (const char* key : {"basePts", "problemType", "nThreads"}) parseNumber(input, key, bufferSize, &i);
    parseNumber(input, "basePts", bufferSize, &n);
    for (const char* key : {"Rd", "finalTime", "isotherm"}) parseNumber(input, key, bufferSize, &x);
    parseNumber(input, "chemistryFile", bufferSize, text);
    parseDrop(input, "dropletComposition", names, values, bufferSize);
    fclose(input);
    return 0;
}
