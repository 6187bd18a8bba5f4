// libFuzzer target: the restart reader, on arbitrary bytes for a fixed-grid problem of five
// points and three unknowns per point.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "io/restart.h"
#include "linalg/solution.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FILE* input = fmemopen(const_cast<uint8_t*>(bytes), size, "rb");
    if (!input) return 0;
    FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    UserDataTag data = {};
    data.npts = 5;
    data.nvar = 3;
    data.neq = data.npts * data.nvar;
    std::vector<double> psi(data.npts);
    data.uniformGrid = psi.data();
    N_Vector y = N_VNew_Serial(static_cast<sunindextype>(data.neq), sunContext());
    N_Vector ydot = N_VClone(y);
    readRestart(&y, &ydot, input, &data);
    N_VDestroy(y);
    N_VDestroy(ydot);
    fclose(input);
    return 0;
}
