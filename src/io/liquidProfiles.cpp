#include "io/liquidProfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "io/checkedFiles.h"
#include "model/liquidDiffusion.h"
#include "model/liquidProperties.h"

const char* const liquidProfilesName = "liquid.dat";

namespace {

// One row per liquid point, from the surface to the centre: radius, temperature, propane mass
// and mole fractions, separated by sep; with a time, the time first.
void writeRows(FILE* f, const double* time, const double* y, const UserDataTag* data, char sep)
{
    for (size_t l = 1; l <= data->liquidPoints; l++) {
        const double Y = liquidPointY(data, y, l), w[2] = {Y, 1.0 - Y};
        double x[2];
        liquidMoleFractions(w, x);
        if (time) fprintf(f, "%.9e%c", *time, sep);
        fprintf(f, "%.9e%c%.9e%c%.9e%c%.9e\n", liquidPointR(data, y, l), sep, liquidPointT(data, y, l), sep, Y, sep,
                x[0]);
    }
}

FILE* openFor(const char* path, const char* mode)
{
    FILE* f = fopen(path, mode);
    if (!f) reportError("Cannot write %s: %s!\n", path, strerror(errno));
    return f;
}

} // namespace

int writeLiquidProfiles(double t, const double* y, const UserDataTag* data, long save)
{
    FILE* f = openFor(liquidProfilesName, save == 0 ? "w" : "a");
    if (!f) return -1;
    if (save == 0) fputs("# r[m]\tT[K]\tY_C3H8[-]\tX_C3H8[-] of the liquid points, surface first; one block per profile\n", f);
    fprintf(f, "# t[s] = %.9e\n", t);
    writeRows(f, nullptr, y, data, '\t');
    fputc('\n', f);
    if (closeOutput(f, liquidProfilesName) != 0) return -1;
    if (!data->csvOutput) return 0;
    char path[64];
    snprintf(path, sizeof path, "profiles/liquid_%06ld.csv", save);
    if (!(f = openFor(path, "w"))) return -1;
    fputs("t[s],r[m],T[K],Y_C3H8[-],X_C3H8[-]\n", f);
    writeRows(f, &t, y, data, ',');
    return closeOutput(f, path);
}
