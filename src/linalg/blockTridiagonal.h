#pragma once
// Block-tridiagonal matrix and its direct solver, for systems coupling each grid point only to
// its two neighbours.
//
// The matrix holds, for each block row i of nb, three dense n x n blocks in column-major order:
// the coupling to block i-1 (offset -1, unused in the first row), the diagonal block (offset 0)
// and the coupling to block i+1 (offset +1, unused in the last row). The solver factors it in
// place by block LU from both ends towards the middle row (the two halves on two threads when
// it may use them): LAPACK's dgetrf on each diagonal block in turn after the update
// D_i - L_i D_{i-1}^{-1} U_{i-1} from the top, D_i - U_i D_{i+1}^{-1} L_{i+1} from the bottom
// (BLAS dgemm), with partial pivoting inside the diagonal blocks. On three threads or more the
// rows are split into as many parts by separator rows: the two outer parts are eliminated so
// from the matrix's ends, each interior part from its first row down with the spike of its
// coupling to the separator above, all at once, and then the separators' own small
// block-tridiagonal system; the substitutions run by parts in the same way (not for
// single-precision factors the caller does not refine against the kept matrix: they stay with
// the two halves). A coupling L_i (U_i) with few
// entries above the unit roundoff of its equilibrated row enters that update and the forward
// substitution from a compressed copy of those entries; blocks below 20 rows are worked by plain
// loops instead of library calls. In single precision (when set) the rows are rounded to floats
// in place once equilibrated (or into storage of their own, when the matrix is to be kept), and
// sgetrf, sgemm and their kind do the same work.
#include <sundials/sundials_context.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>
#include <sundials/sundials_nvector.h>

// NULL when the sizes are not positive, exceed LAPACK's integers or memory runs out.
SUNMatrix SUNBlockTridiagonalMatrix(sunindextype blocks, sunindextype blockSize, SUNContext ctx);
sunindextype SUNBlockTridiagonalMatrix_Blocks(SUNMatrix A);
sunindextype SUNBlockTridiagonalMatrix_BlockSize(SUNMatrix A);
// Block (row, row + offset), offset -1, 0 or +1; entry (i, j) at [j * blockSize + i]. After
// SUNMatZero a block is zeroed on its first access here (so threads filling a matrix must not
// ask for the same block at the same time).
double* SUNBlockTridiagonalMatrix_Block(SUNMatrix A, sunindextype row, int offset);
// The same block for a caller that writes every one of its entries: a zero still pending is
// dropped instead of done.
double* SUNBlockTridiagonalMatrix_BlockToFill(SUNMatrix A, sunindextype row, int offset);

// Returns NULL when A is not a block-tridiagonal matrix of y's length or y gives no access to its
// data array. A zero pivot is a recoverable failure (SUNLS_LUFACT_FAIL).
SUNLinearSolver SUNLinSol_BlockTridiagonal(N_Vector y, SUNMatrix A, SUNContext ctx);
// Threads the solver may use (1 unless set). One and two threads give the same result bit for bit;
// more, whose parts change the order of elimination, a result of their own at the rounding level
// for each count (as far as the rows allow one part per thread), the same on every run.
void SUNLinSol_BlockTridiagonalSetThreads(SUNLinearSolver S, int threads);
// Factors and substitutions in single precision (false unless set): half the memory traffic
// and twice the arithmetic rate, for a solution accurate to the single-precision roundoff times
// the condition of the equilibrated matrix; the right-hand side and solution stay double.
void SUNLinSol_BlockTridiagonalSetSinglePrecision(SUNLinearSolver S, bool single);
// Single-precision factors in storage of their own (half the matrix's size) instead of in place,
// so that the matrix stays as it was filled for a caller that multiplies by it after the setup
// (false unless set; double-precision factors are always made in place).
void SUNLinSol_BlockTridiagonalKeepMatrix(SUNLinearSolver S, bool keep);

// The linear algebra of the solver runs on the calling thread: a threaded BLAS is set to one
// thread, since its threads only spin on blocks this small, and the threads a threaded OpenBLAS
// started at load are stopped. Programs call it first.
void useSerialBlas();
