#include "linalg/bandLinearSolver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include <sunmatrix/sunmatrix_band.h>

extern "C" {
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab,
             int* ipiv, int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const double* ab, const int* ldab, const int* ipiv, double* b, const int* ldb,
             int* info, size_t transLength);
}

namespace {

struct LapackBandContent {
    int n;
    int* pivots;
    double* rowScale; // powers of two that bring each row's largest entry to [1, 2)
    sunindextype lastFlag;
};

LapackBandContent* content(SUNLinearSolver S) { return static_cast<LapackBandContent*>(S->content); }

// LAPACK's view of a band matrix: half-bandwidths, leading dimension and the address of its
// first storage row. LAPACK expects the diagonal kl + ku rows below that address; the band
// matrix keeps it smu rows into each column, so any storage beyond mu + ml is skipped.
struct LapackBandView {
    int kl, ku, ldab;
    double* ab;
};

LapackBandView lapackView(SUNMatrix A)
{
    const sunindextype skip = SM_SUBAND_B(A) - SM_UBAND_B(A) - SM_LBAND_B(A);
    return {static_cast<int>(SM_LBAND_B(A)), static_cast<int>(SM_UBAND_B(A)),
            static_cast<int>(SM_LDIM_B(A)), SM_DATA_B(A) + skip};
}

bool fitsLapack(SUNMatrix A, sunindextype n)
{
    if (SUNMatGetID(A) != SUNMATRIX_BAND) return false;
    if (SM_ROWS_B(A) != n || SM_COLUMNS_B(A) != n) return false;
    if (SM_SUBAND_B(A) < SM_UBAND_B(A) + SM_LBAND_B(A)) return false;
    return SM_LDATA_B(A) <= INT_MAX;
}

SUNLinearSolver_Type lapackBandType(SUNLinearSolver) { return SUNLINEARSOLVER_DIRECT; }

SUNLinearSolver_ID lapackBandId(SUNLinearSolver) { return SUNLINEARSOLVER_LAPACKBAND; }

int lapackBandInitialize(SUNLinearSolver S)
{
    content(S)->lastFlag = SUNLS_SUCCESS;
    return SUNLS_SUCCESS;
}

// Rows of an iteration matrix differ by many orders of magnitude (algebraic rows next to rows
// carrying the time derivative), which partial pivoting does not undo. Each row is scaled by
// the power of two that brings its largest entry to [1, 2): exact, and it only changes which
// pivots are chosen. A zero row keeps its scale 1 and shows up as a zero pivot.
void equilibrateRows(SUNMatrix A, double* rowScale, sunindextype n)
{
    const sunindextype mu = SM_UBAND_B(A), ml = SM_LBAND_B(A);
    std::fill(rowScale, rowScale + n, 0.0);
    for (sunindextype j = 0; j < n; j++) {
        const double* column = SM_COLUMN_B(A, j);
        for (sunindextype i = std::max<sunindextype>(0, j - mu); i <= std::min(n - 1, j + ml); i++)
            rowScale[i] = std::max(rowScale[i], std::fabs(column[i - j]));
    }
    for (sunindextype i = 0; i < n; i++) {
        int exponent = 0;
        std::frexp(rowScale[i], &exponent);
        rowScale[i] = rowScale[i] > 0.0 && std::isfinite(rowScale[i]) ? std::ldexp(1.0, 1 - exponent) : 1.0;
    }
    for (sunindextype j = 0; j < n; j++) {
        double* column = SM_COLUMN_B(A, j);
        for (sunindextype i = std::max<sunindextype>(0, j - mu); i <= std::min(n - 1, j + ml); i++)
            column[i - j] *= rowScale[i];
    }
}

// A zero pivot leaves lastFlag at its 1-based column and is recoverable: the integrator
// retries with a smaller step or a fresh Jacobian.
int lapackBandSetup(SUNLinearSolver S, SUNMatrix A)
{
    LapackBandContent* c = content(S);
    if (!fitsLapack(A, c->n)) {
        c->lastFlag = SUNLS_ILL_INPUT;
        return SUNLS_ILL_INPUT;
    }
    equilibrateRows(A, c->rowScale, c->n);
    const LapackBandView band = lapackView(A);
    int info = 0;
    dgbtrf_(&c->n, &c->n, &band.kl, &band.ku, band.ab, &band.ldab, c->pivots, &info);
    c->lastFlag = info;
    if (info > 0) return SUNLS_LUFACT_FAIL;
    return info < 0 ? SUNLS_PACKAGE_FAIL_UNREC : SUNLS_SUCCESS;
}

int lapackBandSolve(SUNLinearSolver S, SUNMatrix A, N_Vector x, N_Vector b, realtype)
{
    LapackBandContent* c = content(S);
    N_VScale(1.0, b, x);
    double* xData = N_VGetArrayPointer(x);
    for (int i = 0; i < c->n; i++) xData[i] *= c->rowScale[i];
    const LapackBandView band = lapackView(A);
    const int oneRightHandSide = 1;
    int info = 0;
    dgbtrs_("N", &c->n, &band.kl, &band.ku, &oneRightHandSide, band.ab, &band.ldab, c->pivots,
            xData, &c->n, &info, 1);
    c->lastFlag = info;
    return info < 0 ? SUNLS_PACKAGE_FAIL_UNREC : SUNLS_SUCCESS;
}

sunindextype lapackBandLastFlag(SUNLinearSolver S) { return content(S)->lastFlag; }

int lapackBandSpace(SUNLinearSolver S, long int* lenrw, long int* leniw)
{
    *lenrw = content(S)->n;
    *leniw = 2 + content(S)->n;
    return SUNLS_SUCCESS;
}

int lapackBandFree(SUNLinearSolver S)
{
    if (S == nullptr) return SUNLS_SUCCESS;
    if (S->content != nullptr) {
        std::free(content(S)->pivots);
        std::free(content(S)->rowScale);
        std::free(S->content);
        S->content = nullptr;
    }
    SUNLinSolFreeEmpty(S);
    return SUNLS_SUCCESS;
}

}  // namespace

SUNLinearSolver SUNLinSol_LapackBand(N_Vector y, SUNMatrix A, SUNContext ctx)
{
    if (y == nullptr || A == nullptr || y->ops->nvgetarraypointer == nullptr) return nullptr;
    const sunindextype n = N_VGetLength(y);
    if (n > INT_MAX || !fitsLapack(A, n)) return nullptr;

    SUNLinearSolver S = SUNLinSolNewEmpty(ctx);
    if (S == nullptr) return nullptr;
    S->ops->gettype = lapackBandType;
    S->ops->getid = lapackBandId;
    S->ops->initialize = lapackBandInitialize;
    S->ops->setup = lapackBandSetup;
    S->ops->solve = lapackBandSolve;
    S->ops->lastflag = lapackBandLastFlag;
    S->ops->space = lapackBandSpace;
    S->ops->free = lapackBandFree;

    auto* c = static_cast<LapackBandContent*>(std::calloc(1, sizeof(LapackBandContent)));
    S->content = c;
    if (c != nullptr) {
        c->n = static_cast<int>(n);
        c->pivots = static_cast<int*>(std::calloc(static_cast<size_t>(n), sizeof(int)));
        c->rowScale = static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
    }
    if (c == nullptr || c->pivots == nullptr || c->rowScale == nullptr) {
        lapackBandFree(S);
        return nullptr;
    }
    return S;
}
