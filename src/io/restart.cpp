#include "io/restart.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/messages.h"
#include "grid/gridRoutines.h"  // gridTag only: the solver and its variants link different grid forms
#include "io/checkedFiles.h"
#include "problem/pointChecks.h"

// The psi grid the snapshot belongs to: the adaptive grid's newest x, else the fixed grid.
static double* psiGrid(UserData data) {
    return data->adaptiveGrid ? data->grid->x : data->uniformGrid;
}

// Bytes from the current position to the end of the stream, or -1 when it cannot be measured.
static long remainingBytes(FILE* input) {
    const long start = ftell(input);
    if (start < 0 || fseek(input, 0, SEEK_END) != 0) return -1;
    const long end = ftell(input);
    if (fseek(input, start, SEEK_SET) != 0) return -1;
    return end < 0 ? -1 : end - start;
}

int writeRestart(double t, N_Vector* y, N_Vector* ydot, FILE* output, UserData data) {
    const size_t N = data->npts, E = data->neq;
    size_t written = fwrite(&t, sizeof(double), 1, output);
    written += fwrite(psiGrid(data), sizeof(double), N, output);
    written += fwrite(N_VGetArrayPointer(*y), sizeof(double), E, output);
    written += fwrite(N_VGetArrayPointer(*ydot), sizeof(double), E, output);
    if (written != 1 + N + 2 * E) {
        reportError("Restart file incomplete: %zu of %zu values written!\n", written, 1 + N + 2 * E);
        return -1;
    }
    return 0;
}

namespace {

struct snapshotTag {
    double t;
    N_Vector *y, *ydot;
    UserData data;
};

int writeSnapshot(FILE* f, const void* what)
{
    const snapshotTag* s = static_cast<const snapshotTag*>(what);
    return writeRestart(s->t, s->y, s->ydot, f, s->data);
}

} // namespace

int saveRestart(const char* path, double t, N_Vector* y, N_Vector* ydot, UserData data) {
    const snapshotTag snapshot = {t, y, ydot, data};
    return replaceFile(path, writeSnapshot, &snapshot);
}

// What the size of a restart file that does not fit this problem says about the run that wrote
// it: its values are 1 + N + 2 N nvar for N points of nvar unknowns each (the species and the
// other entries of a point, the liquid model's slots among them).
static void explainRestartSize(long bytes, size_t npts, size_t nvar, size_t nsp) {
    const long others = static_cast<long>(nvar - nsp);
    const long values = bytes / static_cast<long>(sizeof(double)), n = static_cast<long>(npts);
    const long points = values > 1 ? (values - 1) / static_cast<long>(1 + 2 * nvar) : 0;
    const long unknowns = values > 1 + n ? (values - 1 - n) / (2 * n) : 0;
    if (bytes % static_cast<long>(sizeof(double)) != 0 || values < 1)
        reportError("It holds no whole number of values: a file cut off, or no restart file.\n");
    else if (points > 0 && 1 + points * static_cast<long>(1 + 2 * nvar) == values)
        reportError("It holds %ld points of %zu unknowns each, as a run with other grid keys writes (basePts, "
                    "surfaceRefinement, gridRefinement, the refinement factors): continue it with the keys of the run "
                    "that wrote it.\n", points, nvar);
    else if (unknowns > others && 1 + n * (1 + 2 * unknowns) == values)
        reportError("It holds %zu points of %ld unknowns each (%ld species, this mechanism has %zu): it was written "
                    "with another mechanism.\n", npts, unknowns, unknowns - others, nsp);
    else
        reportError("It holds %ld values: a state neither of %zu points nor of %zu unknowns per point (a file cut "
                    "off?).\n", values, npts, nvar);
}

int readRestart(N_Vector* y, N_Vector* ydot, FILE* input, UserData data) {
    const size_t N = data->npts, E = data->neq, count = 1 + N + 2 * E;
    const long expected = static_cast<long>(sizeof(double) * count);
    const long actual = remainingBytes(input);
    if (actual != expected) {
        reportError("Restart file has %ld bytes, expected %ld for %zu points and %zu unknowns!\n",
               actual, expected, N, E);
        explainRestartSize(actual, N, data->nvar, data->nsp);
        return -1;
    }
    // Read whole before storing anything, so that a failed read leaves the state as it was.
    std::vector<double> values(count);
    if (fread(values.data(), sizeof(double), count, input) != count) {
        reportError("Restart file could not be read!\n");
        return -1;
    }
    data->tNow = values[0];
    std::memcpy(psiGrid(data), &values[1], N * sizeof(double));
    std::memcpy(N_VGetArrayPointer(*y), &values[1 + N], E * sizeof(double));
    std::memcpy(N_VGetArrayPointer(*ydot), &values[1 + N + E], E * sizeof(double));
    // The restored grid is also the grid of the current solution, where the next move starts.
    if (data->adaptiveGrid) std::memcpy(data->grid->xOld, data->grid->x, N * sizeof(double));
    return 0;
}

// Why a restored state cannot be one of this problem, or an empty text; *point is the point at
// fault (counted from 1), 0 for the whole state.
static std::string invalidState(double t, const double* psi, const double* y, const double* ydot,
                                const UserDataTag* data, size_t* point) {
    const size_t N = data->npts, nvar = data->nvar;
    *point = 0;
    if (!(t >= 0.0 && std::isfinite(t))) {
        char text[80];
        snprintf(text, sizeof text, "the time %g s is not a finite number of at least 0", t);
        return text;
    }
    if (psi[0] != 0.0 || psi[N - 1] != 1.0) return "the psi grid does not run from 0 to 1";
    for (size_t i = 0; i < N; i++) {
        *point = i + 1;
        const double* p = y + i * nvar;
        for (size_t k = 0; k < nvar; k++)
            if (!std::isfinite(p[k]) || !std::isfinite(ydot[i * nvar + k])) return "a value is not finite";
        if (i > 0 && !(psi[i] > psi[i - 1])) return "the psi grid does not increase";
        if (i > 0 && !(p[data->kR] > (p - nvar)[data->kR])) return "the radius does not increase";
        const std::string fault = pointFault(data, p);
        if (!fault.empty()) return fault;
    }
    return "";
}

int checkRestartState(N_Vector* y, N_Vector* ydot, const UserDataTag* data) {
    size_t point = 0;
    const std::string fault = invalidState(data->tNow, psiGrid(const_cast<UserData>(data)), N_VGetArrayPointer(*y),
                                           N_VGetArrayPointer(*ydot), data, &point);
    if (fault.empty()) return 0;
    if (point)
        reportError("restart.bin holds no state of this problem: %s at point %zu!\n", fault.c_str(), point);
    else
        reportError("restart.bin holds no state of this problem: %s!\n", fault.c_str());
    return -1;
}
