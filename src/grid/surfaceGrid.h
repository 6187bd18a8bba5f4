#pragma once
// The droplet-surface grid: points crowd towards the liquid surface evenly in ln(radius), added
// to the adaptive grid's own, and the face areas that make steady conduction and diffusion
// between two points exact in the metric.
#include <cstddef>
#include <vector>

#include "grid/gridRoutines.h"
#include "problem/UserData.h"

// Droplet problems (initial table or restart) of the two-component solver with a positive
// surfaceRefinement; the one-component variant builds keep the grid they were built with.
bool resolvesSurface(const UserDataTag* data);
// The points the surface adds to the adaptive grid: surfaceRefinement times basePts, rounded;
// 0 when the problem does not resolve the surface or basePts is out of range.
size_t surfacePoints(const UserDataTag* data, size_t basePts);

// Area of the face between radii Rl < Rr for which area (Tr - Tl) / (Rr - Rl) is the exact
// steady conductive flux per unit conductivity in the metric (slab 1, cylinder the logarithmic
// mean radius, sphere Rl Rr), and area2 = area times the mean of the point areas, the factor of
// the mass-coordinate form (rho area2 dT / dm with dm = rho (Rr - Rl) times that mean).
void steadyConductionFace(double Rl, double Rr, int metric, double* area, double* area2);

// Surface share of a solution at mass coordinate x: ln(1 + (R - R_1)/s) / ln(1 + (R_n - R_1)/s)
// with s = R_1 / 10, so that the radial spacing grows linearly with the distance from
// the surface from a first cell well below s; R^(m+1) is interpolated linearly between the
// points (exact for a uniform density in each interval).
struct radiusMapTag {
    std::vector<double> psi, volume; // mass coordinate and R^(m+1) of the points
    double exponent;                 // m + 1
    double inner, scale, logRange;
};
// The map of the n points with mass coordinates psi and the solution y (radius at kR, stride
// nvar); false when the radii do not rise from a positive first one.
bool buildRadiusMap(const double* psi, const double* y, size_t kR, size_t nvar, size_t n, int metric,
                    radiusMapTag* map);
double surfaceShare(double x, const void* radiusMap);
