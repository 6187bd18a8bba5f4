#pragma once
// Adaptive grid on the unit interval: points crowd into a fine region of half width
// fineGridHalfWidth around a centre (wrapping around the ends) and, optionally, near either end.
// The number of points is fixed by initializeGrid; reGrid moves the fine region.
#include <cstddef>
#include <cstdio>
#include <vector>

#include "problem/gridBounds.h"
#include "problem/parse.h"

struct gridTag {
    size_t basePts;            // points of the equivalent uniform grid
    size_t nPts;               // points of every generated grid
    double position;           // centre of the fine region
    double leastMove;          // unit of flame displacement, equal to fineGridHalfWidth
    double gridDensitySlope;   // steepness of the tanh steps
    double fineGridHalfWidth;
    double gridRefinement;     // density of the fine region relative to the coarse grid
    double leftRefineFactor;   // extent of the left-end refinement, in half widths
    double rightRefineFactor;  // extent of the right-end refinement, in half widths
    int refineLeft;            // 1: refine near x = 0
    int refineRight;           // 1: refine near x = 1
    size_t surfacePts;         // points added at the droplet surface (0: none); see fillSurfaceGrid
    double* x;                 // newest grid, nPts values (new[]; the owner releases with delete[])
    double* xOld;              // grid of the current solution, nPts values (likewise)
};

// Terms of the point density: falling and rising window steps (each with its images at x - 1 and
// x + 1), and the left- and right-end terms.
double f(const double* x, const double* slope, const double* centre, const double* halfWidth);
double g(const double* x, const double* slope, const double* centre, const double* halfWidth);
double l(const double* x, const double* slope, const double* halfWidth, const double* leftRefineFactor,
         const int* refineLeft);
double r(const double* x, const double* slope, const double* halfWidth, const double* rightRefineFactor,
         const int* refineRight);
// Point density relative to the uniform grid at x.
double rho(const double* x, const double* slope, const double* centre, const double* halfWidth,
           const double* refinement, const double* leftRefineFactor, const double* rightRefineFactor,
           const int* refineLeft, const int* refineRight);

// Points of a grid with the fine region at 0.5. The count ends only for settings that
// checkGridSettings accepts.
size_t maxPoints(size_t basePts, const double* slope, const double* halfWidth, const double* refinement,
                 const double* leftRefineFactor, const double* rightRefineFactor, const int* refineLeft,
                 const int* refineRight);

// Writes nPts positions from exactly 0 to exactly 1 into grid. The spacings go through the scratch
// file tmp.dat in the working directory. Returns -1 with a message for fewer than 2 points or
// when tmp.dat cannot be written or read back.
int fillGrid(const size_t* basePts, const size_t* nPts, const double* slope, const double* centre,
             const double* halfWidth, const double* refinement, const double* leftRefineFactor,
             const double* rightRefineFactor, const int* refineLeft, const int* refineRight, double* grid);

// Which share of the surface points lies in [0, x]: rises monotonically from 0 at x = 0 to 1 at
// x = 1. context is handed through.
struct surfaceShareTag {
    double (*share)(double x, const void* context);
    const void* context;
};

// The grid of fillGrid with surfacePts points more, placed where share rises: point k sits where
// the generator's point count from 0 (the integral of rho over the base step) plus surfacePts
// times share reaches k/(nPts - 1) of its total. A null share spreads the added points evenly in
// x. Writes nPts positions from exactly 0 to exactly 1; -1 with a message for fewer than 2 points.
int fillSurfaceGrid(const gridTag* grid, double centre, const surfaceShareTag* share, double* out);

// The nine grid keys as a key table on grid's settings.
std::vector<keyTag> gridKeys(gridTag* grid);
// Reads the nine grid keys; -1 with a message naming the first key that is missing or holds a
// value outside its limits, without reading the rest.
int getGridSettings(FILE* input, gridTag* grid);
// 0 when the settings give a finite point count; otherwise -1 with a message naming the key.
int checkGridSettings(const gridTag* grid);
// Fixes nPts and leastMove and allocates x and xOld (zeros); -1 for unusable settings or more
// than maxGridPoints points. nPts is the generator's count plus surfacePts.
int initializeGrid(gridTag* grid);
// Regenerates x around centre; x is unchanged when generation fails (-1). With surfacePts the
// grid of fillSurfaceGrid with the added points spread evenly; reGridAtSurface places them.
int reGrid(gridTag* grid, double centre);
int reGridAtSurface(gridTag* grid, double centre, const surfaceShareTag* share);
void storeGrid(const double* source, double* destination, size_t n);
