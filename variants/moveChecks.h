#pragma once
// Where the variant builds see the flame, how they centre the starting grid on it, and their
// move-check forms.
#include <cstddef>

#include "run/timeLoop.h"
#include "setup/initialState.h"

// Position of the first point from p = 1 upward with T(p) <= Tiso; xg[n-1] when there is none
// (0 when n = 0). T(p) = y[kT + p*nvar].
double coolIsothermPosition(const double* y, double Tiso, size_t kT, size_t nvar, const double* xg, size_t n);

// Start-up centring on the largest temperature curvature on the grid's x array; the announced
// form prints "The maxCurvPositition is : ..." with the new centre.
int centreOnGridCurvatureAnnounced(double* y, double* ydot, UserData data);
int centreOnGridCurvature(double* y, double* ydot, UserData data);

// Form B: moves onto the flame at any dxRatio >= 1 once the peak is 150 K above the start.
extern const moveCheckTag moveCheckB;
// Form C: as B from dxRatio >= 0.01, with a shorter first line.
extern const moveCheckTag moveCheckC;
// Form D: the solver's check with lengths marked in the lines.
extern const moveCheckTag moveCheckD;
// Form E: follows the steepest temperature gradient, starting from the isotherm; silent.
extern const moveCheckTag moveCheckE;
// Form F: follows the largest curvature, starting from the cool-side isotherm; silent.
extern const moveCheckTag moveCheckF;
