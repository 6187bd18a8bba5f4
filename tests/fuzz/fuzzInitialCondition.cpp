// libFuzzer target: the reader of the tabulated initial profile, on arbitrary table text for a
// problem of eight unknowns per point splined onto twelve points.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "setup/initialState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FILE* input = fmemopen(const_cast<uint8_t*>(bytes), size, "r");
    if (!input) return 0;
    FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    const size_t nvar = 8, npts = 12;
    std::vector<double> y(nvar * npts);
    readInitialCondition(input, y.data(), nvar, 0, npts, size ? 1.0 + bytes[0] / 64.0 : 1.0);
    fclose(input);
    return 0;
}
