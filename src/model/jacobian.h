#pragma once
// The iteration matrix dF/dy + c_j dF/dy' of the residual, assembled from its structure into a
// block-tridiagonal matrix (one block row per grid point).
//
// The coupling between neighbouring points is taken with the transport properties of every face
// (density, conductivity and the linear map from the gradients to the diffusive fluxes, see
// fluxMaps.h) and the net production rates held at the current state. The gas columns (radius,
// temperature, mass fractions, pressure, mass flux) of the points from the third outwards (the
// outer boundary's included) are analytic in the state: through the point's density, c_p,
// enthalpies, mole fractions and area, the conduction, the two faces' areas, spacings and fluxes
// and the convection. Every other column (those of the first two points, whose columns enter the
// surface's rows, which read the liquid's properties, and the liquid's own) comes from
// difference quotients of the residual's own passes: the column is perturbed (y by an increment,
// y' by c_j times it), and only the three points and two faces it touches are evaluated again.
// The chemistry enters through the derivatives of the net production rates at each interior
// point. A non-finite entry fails the Jacobian where it is made.
#include <sundials/sundials_matrix.h>
#include <sundials/sundials_nvector.h>

#include "problem/UserData.h"

struct jacobianWorkTag;

// Work arrays of the Jacobian for the record, and the integrator that supplies error weights and
// step size (nullptr where formStructuredJacobian is called directly).
jacobianWorkTag* newJacobianWork(UserData data, void* ida);
void freeJacobianWork(jacobianWorkTag* work);
// Every column by difference quotients (false unless set), to check the analytic ones against
// the quotients they replace.
void setQuotientsOnly(jacobianWorkTag* work, bool quotients);

// Fills J (a SUNBlockTridiagonalMatrix of npts blocks of nvar) at (t, y, yp); increments as the
// integrator's own difference quotients choose them from the error weights ewt and step h.
// Returns 0, or 1 (recoverable) when a property library rejects a perturbed state.
int formStructuredJacobian(UserData data, jacobianWorkTag* work, double t, double cj, const double* y,
                           const double* yp, const double* ewt, double h, SUNMatrix J);

// The form IDASetJacFn takes; the user data is the problem record, whose jacobianWork is used.
int structuredJacobian(double t, double cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J, void* userData,
                       N_Vector tmp1, N_Vector tmp2, N_Vector tmp3);
