#include "moveChecks.h"

#include <cmath>
#include <cstdio>

#include "grid/frontLocators.h"
#include "grid/gridRoutines.h"

double coolIsothermPosition(const double* y, double Tiso, size_t kT, size_t nvar, const double* xg, size_t n)
{
    if (n == 0) return 0.0;
    for (size_t p = 1; p < n; p++)
        if (y[kT + p * nvar] <= Tiso) return xg[p];
    return xg[n - 1];
}

int centreOnGridCurvature(double* y, double* ydot, UserData data)
{
    return centreFineRegion(y, ydot, data, curvaturePosition(data, y));
}

int centreOnGridCurvatureAnnounced(double* y, double* ydot, UserData data)
{
    if (centreOnGridCurvature(y, ydot, data) != 0) return -1;
    printf("The maxCurvPositition is : %.6f \n", data->grid->position);
    return 0;
}

namespace {

double gradientPosition(const UserDataTag* d, const double* y)
{
    return maxGradPosition(y, d->kT, d->nvar, d->grid->x, d->npts);
}

double isothermStart(const UserDataTag* d, const double* y)
{
    return isothermPosition(y, d->isotherm, d->kT, d->nvar, d->grid->x, d->npts);
}

double coolIsothermStart(const UserDataTag* d, const double* y)
{
    return coolIsothermPosition(y, d->isotherm, d->kT, d->nvar, d->grid->x, d->npts);
}

// Temperature of the point left of the curvature maximum at index i; index 0 means that no
// maximum was found, so there is no such point and the value is NaN.
double leftOfCurvature(const UserDataTag* d, const double* y, int i)
{
    return i > 0 ? y[(i - 1) * d->nvar + d->kT] : NAN;
}

void printPeak(double Tmax)
{
    printf("Maximum temperature: %.3f \n", Tmax);
}

void reportB(const UserDataTag* d, const double* y, const flameTrackTag* track, double x, double dx, double dxRatio,
             double Tmax)
{
    const int i = maxCurvIndex(y, d->kT, d->nvar, d->grid->x, d->npts);
    printf("xOld = %.6f, x = %.6f, xOld_T = %.3f [K], x_T = %.3f [K]", track->xOld, x,
           leftOfCurvature(d, y, track->startIndex), leftOfCurvature(d, y, i));
    printf("dx = %.6f, dxMin = %.6f, dxRatio = %.3f\n", dx, track->dxMin, dxRatio);
    printPeak(Tmax);
}

// The solver's two lines, then the peak temperature.
void reportC(const UserDataTag* d, const double* y, const flameTrackTag* track, double x, double dx, double dxRatio,
             double Tmax)
{
    reportDisplacement(d, y, track, x, dx, dxRatio, Tmax);
    printPeak(Tmax);
}

void reportD(const UserDataTag*, const double*, const flameTrackTag* track, double x, double dx, double dxRatio,
             double)
{
    printf("xOld = %.6f[m], x = %.6f[m],", track->xOld, x);
    printf("dx = %.6f[m], dxMin = %.6f[m], dxRatio = %.3f\n", dx, track->dxMin, dxRatio);
}

const double ignitionRise = 150.0; // K above initialTemperature before forms B and C move

} // namespace

const moveCheckTag moveCheckB = {curvaturePosition, curvaturePosition, reportB, 1.0, HUGE_VAL, ignitionRise, 0};
const moveCheckTag moveCheckC = {curvaturePosition, curvaturePosition, reportC, 0.01, HUGE_VAL, ignitionRise, 0};
const moveCheckTag moveCheckD = {curvaturePosition, curvaturePosition, reportD, 1.0, 2.0, 0.0, 1};
const moveCheckTag moveCheckE = {gradientPosition, isothermStart, nullptr, 1.0, 2.0, 0.0, 1};
const moveCheckTag moveCheckF = {curvaturePosition, coolIsothermStart, nullptr, 1.0, 2.0, 0.0, 1};
