#pragma once
// Direct linear solver for the SUNDIALS band matrix, factored in place by LAPACK.
//
// The band matrix keeps its columns in LAPACK's general-band layout (column-major, the
// diagonal in storage row smu, ml rows of fill-in room above the upper band), so dgbtrf and
// dgbtrs work on its data array without a copy. The matrix needs a stored upper bandwidth
// smu >= mu + ml, e.g. SUNBandMatrixStorage(N, mu, ml, mu + ml, ctx).
#include <sundials/sundials_context.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>
#include <sundials/sundials_nvector.h>

// Returns NULL when A is not a square band matrix of y's length with room for the fill-in,
// when y gives no access to its data array, or when the sizes exceed LAPACK's integers.
SUNLinearSolver SUNLinSol_LapackBand(N_Vector y, SUNMatrix A, SUNContext ctx);
