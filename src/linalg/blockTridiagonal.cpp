#include "linalg/blockTridiagonal.h"

#include "linalg/blockPartition.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include <omp.h>

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, size_t transLength);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, size_t transaLength, size_t transbLength);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, size_t transLength);
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void sgetrs_(const char* trans, const int* n, const int* nrhs, const float* a, const int* lda, const int* ipiv,
             float* b, const int* ldb, int* info, size_t transLength);
void sgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const float* alpha,
            const float* a, const int* lda, const float* b, const int* ldb, const float* beta, float* c,
            const int* ldc, size_t transaLength, size_t transbLength);
void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy, size_t transLength);
// Present when the BLAS in use is OpenBLAS (the second in its threaded builds).
void openblas_set_num_threads(int threads) __attribute__((weak));
int blas_thread_shutdown_(void) __attribute__((weak));
}

namespace {

// The library routines the solver uses, by precision; lda = m everywhere.
template <class T> struct Lapack;

template <> struct Lapack<double> {
    static void getrf(int n, double* a, int* pivots, int* info) { dgetrf_(&n, &n, a, &n, pivots, info); }
    static void getrs(int n, int columns, const double* a, const int* pivots, double* b, int* info)
    {
        dgetrs_("N", &n, &columns, a, &n, pivots, b, &n, info, 1);
    }
    static void gemm(int m, int n, int k, double alpha, const double* a, const double* b, double beta, double* c)
    {
        dgemm_("N", "N", &m, &n, &k, &alpha, a, &m, b, &k, &beta, c, &m, 1, 1);
    }
    static void gemv(const char* trans, int m, int n, double alpha, const double* a, const double* x, double beta,
                     double* y)
    {
        const int inc = 1;
        dgemv_(trans, &m, &n, &alpha, a, &m, x, &inc, &beta, y, &inc, 1);
    }
};

template <> struct Lapack<float> {
    static void getrf(int n, float* a, int* pivots, int* info) { sgetrf_(&n, &n, a, &n, pivots, info); }
    static void getrs(int n, int columns, const float* a, const int* pivots, float* b, int* info)
    {
        sgetrs_("N", &n, &columns, a, &n, pivots, b, &n, info, 1);
    }
    static void gemm(int m, int n, int k, float alpha, const float* a, const float* b, float beta, float* c)
    {
        sgemm_("N", "N", &m, &n, &k, &alpha, a, &m, b, &k, &beta, c, &m, 1, 1);
    }
    static void gemv(const char* trans, int m, int n, float alpha, const float* a, const float* x, float beta,
                     float* y)
    {
        const int inc = 1;
        sgemv_(trans, &m, &n, &alpha, a, &m, x, &inc, &beta, y, &inc, 1);
    }
};

// SUNMatZero only marks the blocks. Each is zeroed on its first access through
// SUNBlockTridiagonalMatrix_Block, in cache just before its writer fills it, or not at all when
// its writer overwrites it whole (SUNBlockTridiagonalMatrix_BlockToFill, as the Jacobian does);
// any still marked, before an operation reads the matrix.
struct BlockMatrixContent {
    int blocks, n;
    double* data;           // 3 blocks per block row
    unsigned char* pending; // per block: zero it before use
    bool anyPending;
};

BlockMatrixContent* matrix(SUNMatrix A) { return static_cast<BlockMatrixContent*>(A->content); }

size_t blockLength(const BlockMatrixContent* c) { return static_cast<size_t>(c->n) * c->n; }
size_t dataLength(const BlockMatrixContent* c) { return 3 * blockLength(c) * c->blocks; }
size_t blockIndex(int row, int offset) { return 3 * static_cast<size_t>(row) + 1 + offset; }
double* block(const BlockMatrixContent* c, int row, int offset)
{
    return c->data + blockIndex(row, offset) * blockLength(c);
}

void zeroIfPending(BlockMatrixContent* c, size_t index)
{
    if (!c->pending[index]) return;
    std::memset(c->data + index * blockLength(c), 0, blockLength(c) * sizeof(double));
    c->pending[index] = 0;
}

// Zeroes the blocks still marked; before every operation that reads the whole matrix.
BlockMatrixContent* settled(BlockMatrixContent* c)
{
    if (c->anyPending)
        for (size_t k = 0; k < 3 * static_cast<size_t>(c->blocks); k++) zeroIfPending(c, k);
    c->anyPending = false;
    return c;
}

SUNMatrix_ID blockMatrixId(SUNMatrix) { return SUNMATRIX_CUSTOM; }

SUNMatrix newBlockMatrix(int blocks, int n, SUNContext ctx);

SUNMatrix blockMatrixClone(SUNMatrix A) { return newBlockMatrix(matrix(A)->blocks, matrix(A)->n, A->sunctx); }

void blockMatrixDestroy(SUNMatrix A)
{
    if (A == nullptr) return;
    if (A->content != nullptr) {
        std::free(matrix(A)->data);
        std::free(matrix(A)->pending);
        std::free(A->content);
        A->content = nullptr;
    }
    SUNMatFreeEmpty(A);
}

int blockMatrixZero(SUNMatrix A)
{
    std::memset(matrix(A)->pending, 1, 3 * static_cast<size_t>(matrix(A)->blocks));
    matrix(A)->anyPending = true;
    return SUNMAT_SUCCESS;
}

bool sameShape(SUNMatrix A, SUNMatrix B)
{
    return SUNMatGetID(B) == SUNMATRIX_CUSTOM && B->ops->getid == blockMatrixId
           && matrix(A)->blocks == matrix(B)->blocks && matrix(A)->n == matrix(B)->n;
}

int blockMatrixCopy(SUNMatrix A, SUNMatrix B)
{
    if (!sameShape(A, B)) return SUNMAT_ILL_INPUT;
    std::memcpy(matrix(B)->data, settled(matrix(A))->data, dataLength(matrix(A)) * sizeof(double));
    std::memset(matrix(B)->pending, 0, 3 * static_cast<size_t>(matrix(B)->blocks));
    matrix(B)->anyPending = false;
    return SUNMAT_SUCCESS;
}

// A = c A + B
int blockMatrixScaleAdd(realtype c, SUNMatrix A, SUNMatrix B)
{
    if (!sameShape(A, B)) return SUNMAT_ILL_INPUT;
    double* a = settled(matrix(A))->data;
    const double* b = settled(matrix(B))->data;
    for (size_t k = 0; k < dataLength(matrix(A)); k++) a[k] = c * a[k] + b[k];
    return SUNMAT_SUCCESS;
}

// A = c A + I
int blockMatrixScaleAddI(realtype c, SUNMatrix A)
{
    BlockMatrixContent* m = settled(matrix(A));
    for (size_t k = 0; k < dataLength(m); k++) m->data[k] *= c;
    for (int i = 0; i < m->blocks; i++)
        for (int j = 0; j < m->n; j++) block(m, i, 0)[j * m->n + j] += 1.0;
    return SUNMAT_SUCCESS;
}

// y = A x
int blockMatrixMatvec(SUNMatrix A, N_Vector x, N_Vector y)
{
    const BlockMatrixContent* m = settled(matrix(A));
    const double* xd = N_VGetArrayPointer(x);
    double* yd = N_VGetArrayPointer(y);
    const int n = m->n;
    for (int i = 0; i < m->blocks; i++) {
        double* yi = yd + static_cast<size_t>(i) * n;
        Lapack<double>::gemv("N", n, n, 1.0, block(m, i, 0), xd + static_cast<size_t>(i) * n, 0.0, yi);
        if (i > 0) Lapack<double>::gemv("N", n, n, 1.0, block(m, i, -1), xd + static_cast<size_t>(i - 1) * n, 1.0, yi);
        if (i + 1 < m->blocks)
            Lapack<double>::gemv("N", n, n, 1.0, block(m, i, 1), xd + static_cast<size_t>(i + 1) * n, 1.0, yi);
    }
    return SUNMAT_SUCCESS;
}

int blockMatrixSpace(SUNMatrix A, long int* lenrw, long int* leniw)
{
    *lenrw = static_cast<long int>(dataLength(matrix(A)));
    *leniw = 2;
    return SUNMAT_SUCCESS;
}

SUNMatrix newBlockMatrix(int blocks, int n, SUNContext ctx)
{
    SUNMatrix A = SUNMatNewEmpty(ctx);
    if (A == nullptr) return nullptr;
    A->ops->getid = blockMatrixId;
    A->ops->clone = blockMatrixClone;
    A->ops->destroy = blockMatrixDestroy;
    A->ops->zero = blockMatrixZero;
    A->ops->copy = blockMatrixCopy;
    A->ops->scaleadd = blockMatrixScaleAdd;
    A->ops->scaleaddi = blockMatrixScaleAddI;
    A->ops->matvec = blockMatrixMatvec;
    A->ops->space = blockMatrixSpace;
    auto* c = static_cast<BlockMatrixContent*>(std::calloc(1, sizeof(BlockMatrixContent)));
    A->content = c;
    if (c != nullptr) {
        c->blocks = blocks;
        c->n = n;
        c->data = static_cast<double*>(std::calloc(dataLength(c), sizeof(double)));
        c->pending = static_cast<unsigned char*>(std::calloc(3 * static_cast<size_t>(blocks), 1));
    }
    if (c == nullptr || c->data == nullptr || c->pending == nullptr) {
        blockMatrixDestroy(A);
        return nullptr;
    }
    return A;
}

bool isBlockMatrix(SUNMatrix A) { return A != nullptr && A->ops->getid == blockMatrixId; }

// ----- dense kernels: LAPACK/BLAS in either precision, or plain loops on blocks too small to pay
// the calls -----

// Below this block size plain loops beat the LAPACK/BLAS calls, whose overhead outweighs the
// work on a block this small.
const int smallBlock = 20;

// LU with partial pivoting of the n x n block D in place, pivots 1-based as LAPACK keeps them.
// Returns 0, the 1-based column of the first zero pivot, or -1 for an argument LAPACK refuses.
template <class T> int factorBlock(T* D, int n, int* pivots)
{
    if (n >= smallBlock) {
        int info = 0;
        Lapack<T>::getrf(n, D, pivots, &info);
        return info < 0 ? -1 : info;
    }
    for (int j = 0; j < n; j++) {
        T* column = D + j * n;
        int p = j;
        for (int r = j + 1; r < n; r++)
            if (std::fabs(column[r]) > std::fabs(column[p])) p = r;
        pivots[j] = p + 1;
        if (column[p] == 0) return j + 1;
        if (p != j)
            for (int k = 0; k < n; k++) std::swap(D[k * n + j], D[k * n + p]);
        const T inverse = 1 / column[j];
        for (int r = j + 1; r < n; r++) column[r] *= inverse;
        for (int k = j + 1; k < n; k++)
            for (int r = j + 1; r < n; r++) D[k * n + r] -= column[r] * D[k * n + j];
    }
    return 0;
}

// B <- D^{-1} B for the factored block D and the n x columns block B.
template <class T> void solveBlock(const T* D, int n, const int* pivots, T* B, int columns)
{
    if (n >= smallBlock) {
        int info = 0;
        Lapack<T>::getrs(n, columns, D, pivots, B, &info);
        return;
    }
    // The right-hand sides advance together, each step independent across them, and the
    // inverted diagonal keeps the divisions off the substitution's chain.
    T inverse[smallBlock];
    for (int j = 0; j < n; j++) inverse[j] = 1 / D[j * n + j];
    for (int k = 0; k < columns; k++)
        for (int j = 0; j < n; j++) std::swap(B[k * n + j], B[k * n + pivots[j] - 1]);
    for (int j = 0; j < n; j++)
        for (int k = 0; k < columns; k++)
            for (int r = j + 1; r < n; r++) B[k * n + r] -= D[j * n + r] * B[k * n + j];
    for (int j = n - 1; j >= 0; j--)
        for (int k = 0; k < columns; k++) {
            B[k * n + j] *= inverse[j];
            for (int r = 0; r < j; r++) B[k * n + r] -= D[j * n + r] * B[k * n + j];
        }
}

template <class T> void transposeInPlace(T* B, int n)
{
    for (int j = 0; j < n; j++)
        for (int r = j + 1; r < n; r++) std::swap(B[static_cast<size_t>(j) * n + r], B[static_cast<size_t>(r) * n + j]);
}

// y <- y - C x (transposed: y <- y - C^T x) for the dense n x n block C.
template <class T> void subtractDenseProduct(const T* C, int n, bool transposed, const T* x, T* y)
{
    if (n >= smallBlock) {
        Lapack<T>::gemv(transposed ? "T" : "N", n, n, -1, C, x, 1, y);
        return;
    }
    if (transposed)
        for (int k = 0; k < n; k++)
            for (int r = 0; r < n; r++) y[k] -= C[k * n + r] * x[r];
    else
        for (int k = 0; k < n; k++)
            for (int r = 0; r < n; r++) y[r] -= C[k * n + r] * x[k];
}

// D <- D - C G for the dense n x n block C and n x columns blocks G and D.
template <class T> void subtractDenseSchur(const T* C, int n, const T* G, T* D, int columns)
{
    if (n >= smallBlock) {
        Lapack<T>::gemm(n, columns, n, -1, C, G, 1, D);
        return;
    }
    for (int j = 0; j < columns; j++)
        for (int k = 0; k < n; k++)
            for (int r = 0; r < n; r++) D[j * n + r] -= C[k * n + r] * G[j * n + k];
}

// ----- the solver -----

// The coupling of a row to the neighbour eliminated before it. When sparse enough it is read
// from its non-zeros, column by column; the lists keep their room from one setup to the next
// (the pattern of a Jacobian rarely changes), and the dense block, no longer needed, serves the
// Schur update as workspace.
struct CouplingTag {
    bool compressed;
    size_t* columnStart; // n + 1 positions in rows and values
    int* rows;
    double* values;
    size_t capacity;
};

// What the elimination in more than two parts keeps between the setup and the solves, and its
// workspace; allocated at the first setup that needs it and grown as needed.
struct PartitionStore {
    double* spikes; // per row of the interior parts (the rows from the first interior one to
                    // the last): its coupling to its part's upper separator, eliminated
    double* sweeps; // per interior part, 3 blocks: the separator's row carried through the part
                    // (two, by turns) and its accumulated Schur update
    double* reduced;  // per separator 2 blocks: its couplings to the separators above and below
                      // (the one below replaced by its eliminated form)
    double* solution; // n per row: an interior part's solution with its separators at zero
    size_t capacity[4];
};

struct BlockSolverContent {
    bool single;      // factors and substitutions in single precision
    int threads;      // the parts of the elimination run in parallel with two or more (and
                      // blocks as inParallel takes them); see planElimination
    int parts;        // of the last setup, 2 or more, separated by the rows of separators
    int* separators;  // parts + 1 entries, as partitionRows gives them
    int* pivots;      // n per block row
    double* rowScale; // powers of two that bring each row's largest entry to [1, 2)
    float* rounded;   // single precision: n x n per part, a block on its way into its place, and
                      // the right-hand side during a solve
    size_t roundedLength, separatorsLength;
    bool keepMatrix;  // single-precision factors apart from the matrix, which stays as filled
    float* factors;   // their storage, 3 blocks per block row as the matrix, while kept
    CouplingTag* couplings; // one per interface k, between block rows k and k + 1
    bool* transposed;       // per block row: its eliminated coupling is held transposed
    int interfaces;
    PartitionStore store;
    sunindextype lastFlag;
};

BlockSolverContent* solver(SUNLinearSolver S) { return static_cast<BlockSolverContent*>(S->content); }

// The parts go to threads of their own on blocks of the plain loops and from this block size on:
// the library calls on blocks in between are too short for the buffer lock OpenBLAS takes in
// them, which threads then contend for.
const int minimumParallelBlock = 32;

bool inParallel(const BlockSolverContent* c, const BlockMatrixContent* m)
{
    return c->threads > 1 && (m->n < smallBlock || m->n >= minimumParallelBlock);
}

// An interior part's row costs about this many rows of an outer part (measured on the
// 116-species droplet's blocks): besides the row's own elimination, its spike and the separator's
// row carried through it, a solve and two products of blocks more.
const double interiorRowCost = 2.5;

// Parts of the elimination: two (the halves from both ends, the middle row between them) for one
// or two threads; from three on, one per thread, as far as the rows allow. Single-precision
// factors whose solves are not refined against the kept matrix stay with the two halves: the
// spikes of interior parts span the variables' scales, and in single precision the solves then
// lose what Newton's iteration needs (the 116-species droplet on 250 points took 198 steps on
// 4 threads in parts against 155 in halves).
int planParts(const BlockSolverContent* c, const BlockMatrixContent* m)
{
    if (c->threads < 3 || !inParallel(c, m) || (c->single && !c->keepMatrix)) return 2;
    return partsFor(m->blocks, c->threads);
}

// Threads working the parts: one, or one per part.
int teamSize(const BlockSolverContent* c, const BlockMatrixContent* m) { return inParallel(c, m) ? c->parts : 1; }

// Threads of the parallel region of a team: all the solver's, even those the team leaves idle.
// A region smaller than the program's others makes the OpenMP runtime park the threads it leaves
// out, and the next region with all of them then waits for them to wake.
int regionSize(const BlockSolverContent* c, int team) { return team > 1 ? std::max(team, c->threads) : 1; }

// Runs work(part) for the parts this thread of the region takes: each its own, or in turn when
// the region has fewer threads than parts (one thread: all of them, in order).
template <class Work> void workParts(int parts, Work work)
{
    const int threads = omp_get_num_threads(), thread = omp_get_thread_num();
    for (int p = thread; p < parts; p += threads) work(p);
}

// A coupling is multiplied from its non-zeros when at most this share of its entries is
// non-zero: beyond it the dense product (BLAS, or the loops on small blocks) is as fast.
bool sparseEnough(size_t nonZeros, int n)
{
    const double share = n >= smallBlock ? 0.15 : 0.30;
    return static_cast<double>(nonZeros) <= share * n * n;
}

// The coupling block (row, offset) lies on the interface between rows row - 1 and row (offset
// -1) or row and row + 1 (offset +1).
CouplingTag* couplingOf(const BlockSolverContent* c, int row, int offset)
{
    return c->couplings + (offset < 0 ? row - 1 : row);
}

SUNLinearSolver_Type blockSolverType(SUNLinearSolver) { return SUNLINEARSOLVER_DIRECT; }

SUNLinearSolver_ID blockSolverId(SUNLinearSolver) { return SUNLINEARSOLVER_CUSTOM; }

int blockSolverInitialize(SUNLinearSolver S)
{
    solver(S)->lastFlag = SUNLS_SUCCESS;
    return SUNLS_SUCCESS;
}

// The first and last offsets of block row i's blocks.
int firstOffset(int i) { return i == 0 ? 0 : -1; }
int lastOffset(const BlockMatrixContent* m, int i) { return i == m->blocks - 1 ? 0 : 1; }

// Rows of an iteration matrix differ by many orders of magnitude (algebraic rows next to rows
// carrying the time derivative). Each row is scaled by the power of two that brings its largest
// entry to [1, 2): exact, and it only changes which pivots are chosen. Done row by row as the
// elimination reaches it, while its blocks come into cache anyway. These are the scales of row i.
void findRowScales(const BlockMatrixContent* m, double* rowScale, int i)
{
    const int n = m->n;
    double* scale = rowScale + static_cast<size_t>(i) * n;
    std::fill(scale, scale + n, 0.0);
    for (int offset = firstOffset(i); offset <= lastOffset(m, i); offset++) {
        const double* b = block(m, i, offset);
        for (int col = 0; col < n; col++)
            for (int row = 0; row < n; row++) scale[row] = std::max(scale[row], std::fabs(b[col * n + row]));
    }
    for (int row = 0; row < n; row++) {
        int exponent = 0;
        std::frexp(scale[row], &exponent);
        scale[row] = scale[row] > 0.0 && std::isfinite(scale[row]) ? std::ldexp(1.0, 1 - exponent) : 1.0;
    }
}

// The entries of block (row, offset) in the precision the solver works them in: the Jacobian's
// doubles, or floats, either packed at the start of the block once its row is rounded or, when
// the matrix is kept, in the factors' own storage.
template <class T> T* entries(const BlockSolverContent* c, const BlockMatrixContent* m, int row, int offset)
{
    if constexpr (std::is_same_v<T, float>)
        if (c->factors != nullptr) return c->factors + blockIndex(row, offset) * blockLength(m);
    return reinterpret_cast<T*>(block(m, row, offset));
}

// Row i equilibrated in place; in single precision also rounded to floats in the same pass, into
// the factors' storage when the matrix is kept, otherwise each block through the scratch block of
// the part (a block read as doubles and written as floats must not overlap itself).
template <class T> void prepareRow(const BlockSolverContent* c, const BlockMatrixContent* m, int i, int scratch)
{
    const int n = m->n;
    findRowScales(m, c->rowScale, i);
    const double* scale = c->rowScale + static_cast<size_t>(i) * n;
    for (int offset = firstOffset(i); offset <= lastOffset(m, i); offset++) {
        double* b = block(m, i, offset);
        if constexpr (std::is_same_v<T, float>) {
            float* rounded = c->factors != nullptr ? entries<float>(c, m, i, offset) : c->rounded + scratch * blockLength(m);
            for (int col = 0; col < n; col++)
                for (int row = 0; row < n; row++)
                    rounded[col * n + row] = static_cast<float>(b[col * n + row] * scale[row]);
            if (c->factors == nullptr) std::memcpy(b, rounded, blockLength(m) * sizeof(float));
        } else {
            for (int col = 0; col < n; col++)
                for (int row = 0; row < n; row++) b[col * n + row] *= scale[row];
        }
    }
}

// After equilibration every row's largest entry is at least 1, so an entry below the unit
// roundoff is smaller than what the LU factorisation's own backward error already allows for
// that row: the compressed coupling drops it (NaN stays, to be seen).
template <class T> bool significant(T v) { return !(std::fabs(v) <= std::numeric_limits<T>::epsilon()); }

// Gathers the non-zeros of the coupling block (row, offset) when they are few enough and their
// lists can hold them (they grow when needed; without the memory the block stays dense).
template <class T> void compressCoupling(const BlockSolverContent* c, const BlockMatrixContent* m, int row, int offset)
{
    CouplingTag* k = couplingOf(c, row, offset);
    const T* b = entries<T>(c, m, row, offset);
    size_t nonZeros = 0;
    for (size_t e = 0; e < blockLength(m); e++) nonZeros += significant(b[e]);
    k->compressed = false;
    if (!sparseEnough(nonZeros, m->n)) return;
    // One slot more: each entry is written to the next slot, which only a non-zero keeps.
    if (nonZeros + 1 > k->capacity) {
        auto* rows = static_cast<int*>(std::realloc(k->rows, (nonZeros + 1) * sizeof(int)));
        if (rows != nullptr) k->rows = rows;
        auto* values = static_cast<double*>(std::realloc(k->values, (nonZeros + 1) * sizeof(double)));
        if (values != nullptr) k->values = values;
        if (rows == nullptr || values == nullptr) return;
        k->capacity = nonZeros + 1;
    }
    const int n = m->n;
    size_t position = 0;
    for (int col = 0; col < n; col++) {
        k->columnStart[col] = position;
        for (int r = 0; r < n; r++) {
            k->rows[position] = r;
            k->values[position] = b[col * n + r];
            position += significant(b[col * n + r]);
        }
    }
    k->columnStart[n] = position;
    k->compressed = true;
}

// y <- y + a x over n entries
template <class T> void addMultiple(T* __restrict y, T a, const T* __restrict x, int n)
{
    for (int j = 0; j < n; j++) y[j] += a * x[j];
}

// D <- D - C G for the coupling block C = (row, offset) and the neighbour's eliminated coupling
// G, dense, or from the non-zeros: then G is transposed in place (its rows contiguous; the back substitution
// follows) and the product gathered transposed in the coupling's dense block, each non-zero
// C_rk adding C_rk times row k of G to row r, then subtracted from D.
template <class T>
void subtractSchur(const BlockSolverContent* c, const BlockMatrixContent* m, int row, int offset, T* D)
{
    const CouplingTag* k = couplingOf(c, row, offset);
    const int n = m->n, neighbour = row + offset;
    T* productTransposed = entries<T>(c, m, row, offset);
    T* Z = entries<T>(c, m, neighbour, -offset);
    if (!k->compressed) {
        subtractDenseSchur(productTransposed, n, Z, D, n);
        return;
    }
    transposeInPlace(Z, n);
    c->transposed[neighbour] = true;
    std::fill(productTransposed, productTransposed + blockLength(m), T(0));
    for (int col = 0; col < n; col++)
        for (size_t p = k->columnStart[col]; p < k->columnStart[col + 1]; p++)
            addMultiple(productTransposed + static_cast<size_t>(k->rows[p]) * n, static_cast<T>(k->values[p]),
                        Z + static_cast<size_t>(col) * n, n);
    for (int j = 0; j < n; j++)
        for (int r = 0; r < n; r++) D[static_cast<size_t>(j) * n + r] -= productTransposed[static_cast<size_t>(r) * n + j];
}

// y <- y - C x for the coupling block C = (row, offset).
template <class T>
void subtractCoupling(const BlockSolverContent* c, const BlockMatrixContent* m, int row, int offset, const T* x, T* y)
{
    const CouplingTag* k = couplingOf(c, row, offset);
    if (!k->compressed) {
        subtractDenseProduct(entries<T>(c, m, row, offset), m->n, false, x, y);
        return;
    }
    for (int col = 0; col < m->n; col++)
        for (size_t p = k->columnStart[col]; p < k->columnStart[col + 1]; p++)
            y[k->rows[p]] -= static_cast<T>(k->values[p]) * x[col];
}

// Factors diagonal block i; the failing 1-based column of the whole matrix, 0, or -1 for an
// argument LAPACK refuses.
template <class T> sunindextype factorDiagonal(const BlockSolverContent* c, const BlockMatrixContent* m, int i)
{
    const int info = factorBlock(entries<T>(c, m, i, 0), m->n, c->pivots + static_cast<size_t>(i) * m->n);
    return info > 0 ? static_cast<sunindextype>(i) * m->n + info : info;
}

// ----- interior parts: eliminated from their top row down, with a spike -----

bool isInterior(const BlockSolverContent* c, int p) { return p > 0 && p < c->parts - 1; }

// The rows of part p: from first towards (not including) separator in steps of dir.
struct PartRowsTag {
    int first, separator, dir;
};

PartRowsTag rowsOf(const BlockSolverContent* c, const BlockMatrixContent* m, int p)
{
    if (p == c->parts - 1) return {m->blocks - 1, c->separators[p], -1};
    return {c->separators[p] + 1, c->separators[p + 1], 1};
}

template <class T> T* storeBlock(double* base, const BlockMatrixContent* m, size_t index)
{
    return reinterpret_cast<T*>(base) + index * blockLength(m);
}

// The eliminated coupling F_i of interior row i to its part's upper separator.
template <class T> T* spike(const BlockSolverContent* c, const BlockMatrixContent* m, int i)
{
    return storeBlock<T>(c->store.spikes, m, static_cast<size_t>(i - c->separators[1] - 1));
}

// Of interior part p: the separator's row carried to the part's row (which = 0, 1 by turns) and
// the separator's accumulated Schur update (which = 2).
template <class T> T* carried(const BlockSolverContent* c, const BlockMatrixContent* m, int p, int which)
{
    return storeBlock<T>(c->store.sweeps, m, 3 * static_cast<size_t>(p - 1) + which);
}

// Of separator k (1 .. parts - 1): its coupling to separator k - 1 (side 0) or k + 1 (side 1).
template <class T> T* reducedCoupling(const BlockSolverContent* c, const BlockMatrixContent* m, int k, int side)
{
    return storeBlock<T>(c->store.reduced, m, 2 * static_cast<size_t>(k - 1) + side);
}

// D <- D - C B for the coupling block C = (row, offset), from its non-zeros when compressed, and
// the n x n blocks B and D.
template <class T>
void subtractCouplingProduct(const BlockSolverContent* c, const BlockMatrixContent* m, int row, int offset, const T* B,
                             T* D)
{
    const CouplingTag* k = couplingOf(c, row, offset);
    const int n = m->n;
    if (!k->compressed) {
        subtractDenseSchur(entries<T>(c, m, row, offset), n, B, D, n);
        return;
    }
    for (int j = 0; j < n; j++)
        for (int col = 0; col < n; col++) {
            const T b = B[static_cast<size_t>(j) * n + col];
            for (size_t p = k->columnStart[col]; p < k->columnStart[col + 1]; p++)
                D[static_cast<size_t>(j) * n + k->rows[p]] -= static_cast<T>(k->values[p]) * b;
        }
}

// The spike of row i: the row's coupling to the separator above (first row) or less that
// coupling times the spike of the row before, solved with the row's factored diagonal block.
template <class T> void makeSpike(const BlockSolverContent* c, const BlockMatrixContent* m, int i, bool first)
{
    T* F = spike<T>(c, m, i);
    if (first)
        std::copy(entries<T>(c, m, i, -1), entries<T>(c, m, i, -1) + blockLength(m), F);
    else {
        std::fill(F, F + blockLength(m), T(0));
        subtractCouplingProduct(c, m, i, -1, spike<T>(c, m, i - 1), F);
    }
    solveBlock(entries<T>(c, m, i, 0), m->n, c->pivots + static_cast<size_t>(i) * m->n, F, m->n);
}

// The separator s above the part holds x_s's row: D_s x_s + ... + V_i x_i = ..., with V at first
// its coupling U_s to the part's first row. With x_i = y_i - G_i x_{i+1} - F_i x_s, row i leaves
// the update -V_i F_i of D_s and V_{i+1} = -V_i G_i (V_i and V_{i+1} by turns in the part's two
// blocks).
template <class T> void carrySeparator(const BlockSolverContent* c, const BlockMatrixContent* m, int p, int i)
{
    const int n = m->n, s = c->separators[p], a = s + 1, turn = (i - a) % 2;
    T *update = carried<T>(c, m, p, 2), *next = carried<T>(c, m, p, 1 - turn);
    const T *F = spike<T>(c, m, i), *G = entries<T>(c, m, i, 1);
    std::fill(next, next + blockLength(m), T(0));
    if (i == a) {
        subtractCouplingProduct(c, m, s, 1, F, update);
        subtractCouplingProduct(c, m, s, 1, G, next);
        return;
    }
    const T* V = carried<T>(c, m, p, turn);
    subtractDenseSchur(V, n, F, update, n);
    subtractDenseSchur(V, n, G, next, n);
}

// Block LU of part p from its first row towards its separator (an outer part from the matrix's
// end, dir +1 from the top, -1 from the bottom; an interior part from its top row down): each
// row has its diagonal block less the coupling to the row before times that row's eliminated
// coupling factored, and its coupling to the next row replaced by its eliminated form
// G = D^{-1} U. An interior part also makes the spike of each row and carries the row of the
// separator above through the part. p also names the part's scratch block. Returns the result
// of factorDiagonal's first failure, or 0.
template <class T> sunindextype eliminatePart(const BlockSolverContent* c, const BlockMatrixContent* m, int p)
{
    const int n = m->n;
    const auto [first, separator, dir] = rowsOf(c, m, p);
    const bool interior = isInterior(c, p);
    if (first != separator) prepareRow<T>(c, m, first, p);
    if (interior) std::fill(carried<T>(c, m, p, 2), carried<T>(c, m, p, 2) + blockLength(m), T(0));
    for (int i = first; i != separator; i += dir) {
        if (i != first) subtractSchur(c, m, i, -dir, entries<T>(c, m, i, 0));
        const sunindextype flag = factorDiagonal<T>(c, m, i);
        if (flag != 0) return flag;
        if (i + dir != separator) {
            prepareRow<T>(c, m, i + dir, p);
            compressCoupling<T>(c, m, i + dir, -dir);
        }
        solveBlock(entries<T>(c, m, i, 0), n, c->pivots + static_cast<size_t>(i) * n, entries<T>(c, m, i, dir), n);
        c->transposed[i] = false;
        if (interior) {
            makeSpike<T>(c, m, i, i == first);
            carrySeparator<T>(c, m, p, i);
        }
    }
    return 0;
}

// The separators' rows equilibrated and their couplings compressed before the parts start (the
// parts read them; the part below a separator carries its row).
template <class T> void prepareSeparators(const BlockSolverContent* c, const BlockMatrixContent* m)
{
    for (int k = 1; k < c->parts; k++) {
        const int s = c->separators[k];
        prepareRow<T>(c, m, s, 0);
        for (int dir = -1; dir <= 1; dir += 2)
            if (s + dir >= 0 && s + dir < m->blocks) compressCoupling<T>(c, m, s, dir);
    }
}

// Separator k takes the eliminated parts beside it: the update of its diagonal block from each,
// and its couplings to the separators beyond them (through interior parts).
template <class T> void takeParts(const BlockSolverContent* c, const BlockMatrixContent* m, int k)
{
    const int s = c->separators[k];
    T* D = entries<T>(c, m, s, 0);
    if (s - 1 > c->separators[k - 1]) {
        if (k >= 2) {
            T* above = reducedCoupling<T>(c, m, k, 0);
            std::fill(above, above + blockLength(m), T(0));
            subtractCouplingProduct(c, m, s, -1, spike<T>(c, m, s - 1), above);
        }
        subtractSchur(c, m, s, -1, D);
    }
    if (s + 1 >= c->separators[k + 1]) return;
    if (k == c->parts - 1) {
        subtractSchur(c, m, s, 1, D);
        return;
    }
    const int turn = (c->separators[k + 1] - s - 1) % 2;
    const T* update = carried<T>(c, m, k, 2);
    for (size_t e = 0; e < blockLength(m); e++) D[e] += update[e];
    std::copy(carried<T>(c, m, k, turn), carried<T>(c, m, k, turn) + blockLength(m), reducedCoupling<T>(c, m, k, 1));
}

// The separators' own system is block tridiagonal too, and is eliminated as the halves are: from
// separator 1 down and from the last up towards the middle one, the two sweeps at once. Sweep dir
// +1 starts at separator 1, -1 at the last; a separator's coupling towards dir is side (dir > 0).
int middleSeparator(const BlockSolverContent* c) { return c->parts / 2; }
int firstSeparator(const BlockSolverContent* c, int dir) { return dir > 0 ? 1 : c->parts - 1; }
int side(int dir) { return dir > 0 ? 1 : 0; }

// Separator k less its coupling towards its eliminated neighbour k - dir times that neighbour's
// eliminated coupling.
template <class T> void subtractReduced(const BlockSolverContent* c, const BlockMatrixContent* m, int k, int dir)
{
    subtractDenseSchur(reducedCoupling<T>(c, m, k, side(-dir)), m->n, reducedCoupling<T>(c, m, k - dir, side(dir)),
                       entries<T>(c, m, c->separators[k], 0), m->n);
}

// One sweep over the separators towards the middle: each factored after the update from the one
// before, its coupling towards the next replaced by its eliminated form. The first failure, or 0.
template <class T> sunindextype sweepSeparators(const BlockSolverContent* c, const BlockMatrixContent* m, int dir)
{
    const int n = m->n, first = firstSeparator(c, dir);
    for (int k = first; k != middleSeparator(c); k += dir) {
        const int s = c->separators[k];
        if (k != first) subtractReduced<T>(c, m, k, dir);
        const sunindextype flag = factorDiagonal<T>(c, m, s);
        if (flag != 0) return flag;
        solveBlock(entries<T>(c, m, s, 0), n, c->pivots + static_cast<size_t>(s) * n,
                   reducedCoupling<T>(c, m, k, side(dir)), n);
    }
    return 0;
}

// The separators' own system once each has taken the parts beside it (all at once: each touches
// only its own blocks and reads its neighbours'): the first failure of factorDiagonal (the top
// sweep's, the bottom's, the middle separator's), or 0.
template <class T> sunindextype factorSeparators(const BlockSolverContent* c, const BlockMatrixContent* m, int team)
{
#pragma omp parallel for num_threads(regionSize(c, team)) if (team > 2) schedule(static, 1)
    for (int k = 1; k < c->parts; k++) takeParts<T>(c, m, k);
    sunindextype flags[2] = {0, 0};
#pragma omp parallel for num_threads(regionSize(c, team)) if (team > 2) schedule(static, 1)
    for (int sweep = 0; sweep < 2; sweep++) flags[sweep] = sweepSeparators<T>(c, m, sweep == 0 ? 1 : -1);
    if (flags[0] != 0 || flags[1] != 0) return flags[0] != 0 ? flags[0] : flags[1];
    const int middle = middleSeparator(c);
    for (int dir = 1; dir >= -1; dir -= 2)
        if (middle != firstSeparator(c, dir)) subtractReduced<T>(c, m, middle, dir);
    return factorDiagonal<T>(c, m, c->separators[middle]);
}

// The whole factorisation; the first failure of factorDiagonal (by parts, then separators), or 0.
template <class T> sunindextype factor(const BlockSolverContent* c, const BlockMatrixContent* m)
{
    const int team = teamSize(c, m);
    std::vector<sunindextype> flags(c->parts);
    prepareSeparators<T>(c, m);
#pragma omp parallel num_threads(regionSize(c, team)) if (team > 1)
    workParts(c->parts, [&](int p) { flags[p] = eliminatePart<T>(c, m, p); });
    for (const sunindextype flag : flags)
        if (flag != 0) return flag;
    return factorSeparators<T>(c, m, team);
}

// The factors' own storage, allocated at the first setup that keeps the matrix in single
// precision and released when the matrix is no longer kept; false when memory runs out.
bool keptFactorsReady(BlockSolverContent* c, const BlockMatrixContent* m)
{
    const bool needed = c->single && c->keepMatrix;
    if (!needed) {
        std::free(c->factors);
        c->factors = nullptr;
    } else if (c->factors == nullptr)
        c->factors = static_cast<float*>(std::malloc(dataLength(m) * sizeof(float)));
    return !needed || c->factors != nullptr;
}

// Grows the buffer at *p to hold length entries of size bytes; false when memory runs out.
template <class E> bool reserve(E** p, size_t* capacity, size_t length)
{
    if (length <= *capacity) return true;
    auto* grown = static_cast<E*>(std::realloc(*p, length * sizeof(E)));
    if (grown == nullptr) return false;
    *p = grown;
    *capacity = length;
    return true;
}

// The parts of this setup's elimination and the buffers they need; false when memory runs out.
bool partitionReady(BlockSolverContent* c, const BlockMatrixContent* m)
{
    const int parts = planParts(c, m);
    const size_t n = static_cast<size_t>(m->n), rows = static_cast<size_t>(m->blocks), block = blockLength(m);
    if (!reserve(&c->separators, &c->separatorsLength, static_cast<size_t>(parts) + 1)
        || !reserve(&c->rounded, &c->roundedLength, std::max(parts * block, rows * n)))
        return false;
    c->parts = parts;
    partitionRows(m->blocks, parts, interiorRowCost, c->separators);
    if (parts < 3) return true;
    PartitionStore* s = &c->store;
    const size_t interiorRows = static_cast<size_t>(c->separators[parts - 1] - c->separators[1] - 1);
    return reserve(&s->spikes, &s->capacity[0], interiorRows * block)
           && reserve(&s->sweeps, &s->capacity[1], 3 * static_cast<size_t>(parts - 2) * block)
           && reserve(&s->reduced, &s->capacity[2], 2 * static_cast<size_t>(parts - 1) * block)
           && reserve(&s->solution, &s->capacity[3], rows * n);
}

int blockSolverSetup(SUNLinearSolver S, SUNMatrix A)
{
    BlockSolverContent* c = solver(S);
    if (!isBlockMatrix(A)) {
        c->lastFlag = SUNLS_ILL_INPUT;
        return SUNLS_ILL_INPUT;
    }
    const BlockMatrixContent* m = settled(matrix(A));
    if (!keptFactorsReady(c, m) || !partitionReady(c, m)) {
        c->lastFlag = SUNLS_MEM_FAIL;
        return SUNLS_MEM_FAIL;
    }
    const sunindextype flag = c->single ? factor<float>(c, m) : factor<double>(c, m);
    c->lastFlag = flag;
    if (flag > 0) return SUNLS_LUFACT_FAIL;
    return flag < 0 ? SUNLS_PACKAGE_FAIL_UNREC : SUNLS_SUCCESS;
}

template <class T> T* part(const BlockMatrixContent* m, T* x, int i) { return x + static_cast<size_t>(i) * m->n; }

template <class T> void solveDiagonal(const BlockSolverContent* c, const BlockMatrixContent* m, int i, T* x)
{
    solveBlock(entries<T>(c, m, i, 0), m->n, c->pivots + static_cast<size_t>(i) * m->n, part(m, x, i), 1);
}

// Forward substitution over the rows one elimination sweep factored.
template <class T> void forward(const BlockSolverContent* c, const BlockMatrixContent* m, T* x, int first, int separator, int dir)
{
    for (int i = first; i != separator; i += dir) {
        if (i != first) subtractCoupling(c, m, i, -dir, part(m, x, i - dir), part(m, x, i));
        solveDiagonal(c, m, i, x);
    }
}

// Back substitution from the separator outwards to first, with the eliminated couplings.
template <class T> void backward(const BlockSolverContent* c, const BlockMatrixContent* m, T* x, int first, int separator, int dir)
{
    for (int i = separator - dir; i != first - dir; i -= dir)
        subtractDenseProduct(entries<T>(c, m, i, dir), m->n, c->transposed[i], part(m, x, i + dir), part(m, x, i));
}

// Part p's forward substitution; an interior part also solves itself with its separators at
// zero, for the separator above to take its share.
template <class T> void forwardPart(const BlockSolverContent* c, const BlockMatrixContent* m, T* x, int p)
{
    const PartRowsTag rows = rowsOf(c, m, p);
    forward(c, m, x, rows.first, rows.separator, rows.dir);
    if (!isInterior(c, p)) return;
    T* z = reinterpret_cast<T*>(c->store.solution);
    std::copy(part(m, x, rows.first), part(m, x, rows.separator), part(m, z, rows.first));
    std::fill(part(m, z, rows.separator), part(m, z, rows.separator + 1), T(0));
    backward(c, m, z, rows.first, rows.separator, 1);
}

// The separators' rows less the parts beside them, then their own system solved.
template <class T> void solveSeparators(const BlockSolverContent* c, const BlockMatrixContent* m, T* x)
{
    const T* z = reinterpret_cast<const T*>(c->store.solution);
    const int n = m->n, parts = c->parts;
    const int* sep = c->separators;
    for (int k = 1; k < parts; k++) {
        const int s = sep[k];
        T* xs = part(m, x, s);
        if (s - 1 > sep[k - 1]) subtractCoupling(c, m, s, -1, part(m, x, s - 1), xs);
        if (s + 1 < sep[k + 1]) subtractCoupling(c, m, s, 1, k == parts - 1 ? part(m, x, s + 1) : part(m, z, s + 1), xs);
    }
    // the separators' system in the order of its sweeps
    auto reduced = [&](int k, int dir) {
        subtractDenseProduct(reducedCoupling<T>(c, m, k, side(dir)), n, false, part(m, x, sep[k + dir]),
                             part(m, x, sep[k]));
    };
    const int middle = middleSeparator(c);
    for (int dir = 1; dir >= -1; dir -= 2)
        for (int k = firstSeparator(c, dir); k != middle; k += dir) {
            if (k != firstSeparator(c, dir)) reduced(k, -dir);
            solveDiagonal(c, m, sep[k], x);
        }
    for (int dir = 1; dir >= -1; dir -= 2)
        if (middle != firstSeparator(c, dir)) reduced(middle, -dir);
    solveDiagonal(c, m, sep[middle], x);
    for (int dir = 1; dir >= -1; dir -= 2)
        for (int k = middle - dir; k != firstSeparator(c, dir) - dir; k -= dir) reduced(k, dir);
}

// Part p's back substitution from its separators; an interior part's rows also less their
// spikes times the separator above.
template <class T> void backwardPart(const BlockSolverContent* c, const BlockMatrixContent* m, T* x, int p)
{
    const PartRowsTag rows = rowsOf(c, m, p);
    if (isInterior(c, p))
        for (int i = rows.first; i < rows.separator; i++)
            subtractDenseProduct(spike<T>(c, m, i), m->n, false, part(m, x, c->separators[p]), part(m, x, i));
    backward(c, m, x, rows.first, rows.separator, rows.dir);
}

// Both substitutions on the row-scaled right-hand side x.
template <class T> void substitute(const BlockSolverContent* c, const BlockMatrixContent* m, T* x)
{
    const int team = teamSize(c, m);
#pragma omp parallel num_threads(regionSize(c, team)) if (team > 1)
    workParts(c->parts, [&](int p) { forwardPart(c, m, x, p); });
    solveSeparators(c, m, x);
#pragma omp parallel num_threads(regionSize(c, team)) if (team > 1)
    workParts(c->parts, [&](int p) { backwardPart(c, m, x, p); });
}

int blockSolverSolve(SUNLinearSolver S, SUNMatrix A, N_Vector x, N_Vector b, realtype)
{
    const BlockSolverContent* c = solver(S);
    const BlockMatrixContent* m = matrix(A);
    const size_t length = static_cast<size_t>(m->n) * m->blocks;
    const double* bd = N_VGetArrayPointer(b);
    double* xd = N_VGetArrayPointer(x);
    if (c->single) {
        float* xs = c->rounded;
        for (size_t k = 0; k < length; k++) xs[k] = static_cast<float>(bd[k] * c->rowScale[k]);
        substitute(c, m, xs);
        for (size_t k = 0; k < length; k++) xd[k] = xs[k];
    } else {
        for (size_t k = 0; k < length; k++) xd[k] = bd[k] * c->rowScale[k];
        substitute(c, m, xd);
    }
    return SUNLS_SUCCESS;
}

sunindextype blockSolverLastFlag(SUNLinearSolver S) { return solver(S)->lastFlag; }

void freeCouplings(CouplingTag* couplings, int count)
{
    if (couplings == nullptr) return;
    for (int k = 0; k < count; k++) {
        std::free(couplings[k].columnStart);
        std::free(couplings[k].rows);
        std::free(couplings[k].values);
    }
    std::free(couplings);
}

// One coupling per interface, each with its column positions; the lists grow at setup.
CouplingTag* newCouplings(int count, int n)
{
    auto* couplings = static_cast<CouplingTag*>(std::calloc(std::max<size_t>(count, 1), sizeof(CouplingTag)));
    if (couplings == nullptr) return nullptr;
    for (int k = 0; k < count; k++) {
        couplings[k].columnStart = static_cast<size_t*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(size_t)));
        if (couplings[k].columnStart == nullptr) {
            freeCouplings(couplings, count);
            return nullptr;
        }
    }
    return couplings;
}

int blockSolverFree(SUNLinearSolver S)
{
    if (S == nullptr) return SUNLS_SUCCESS;
    if (S->content != nullptr) {
        BlockSolverContent* c = solver(S);
        std::free(c->pivots);
        std::free(c->rowScale);
        std::free(c->rounded);
        std::free(c->separators);
        std::free(c->store.spikes);
        std::free(c->store.sweeps);
        std::free(c->store.reduced);
        std::free(c->store.solution);
        std::free(c->factors);
        freeCouplings(c->couplings, c->interfaces);
        std::free(c->transposed);
        std::free(S->content);
        S->content = nullptr;
    }
    SUNLinSolFreeEmpty(S);
    return SUNLS_SUCCESS;
}

} // namespace

SUNMatrix SUNBlockTridiagonalMatrix(sunindextype blocks, sunindextype blockSize, SUNContext ctx)
{
    if (blocks <= 0 || blockSize <= 0 || blocks > INT_MAX || blockSize > INT_MAX / 3
        || blocks * blockSize > INT_MAX)
        return nullptr;
    return newBlockMatrix(static_cast<int>(blocks), static_cast<int>(blockSize), ctx);
}

sunindextype SUNBlockTridiagonalMatrix_Blocks(SUNMatrix A) { return matrix(A)->blocks; }

sunindextype SUNBlockTridiagonalMatrix_BlockSize(SUNMatrix A) { return matrix(A)->n; }

double* SUNBlockTridiagonalMatrix_Block(SUNMatrix A, sunindextype row, int offset)
{
    zeroIfPending(matrix(A), blockIndex(static_cast<int>(row), offset));
    return block(matrix(A), static_cast<int>(row), offset);
}

double* SUNBlockTridiagonalMatrix_BlockToFill(SUNMatrix A, sunindextype row, int offset)
{
    matrix(A)->pending[blockIndex(static_cast<int>(row), offset)] = 0;
    return block(matrix(A), static_cast<int>(row), offset);
}

SUNLinearSolver SUNLinSol_BlockTridiagonal(N_Vector y, SUNMatrix A, SUNContext ctx)
{
    if (y == nullptr || !isBlockMatrix(A) || y->ops->nvgetarraypointer == nullptr) return nullptr;
    const sunindextype n = static_cast<sunindextype>(matrix(A)->blocks) * matrix(A)->n;
    if (N_VGetLength(y) != n) return nullptr;

    SUNLinearSolver S = SUNLinSolNewEmpty(ctx);
    if (S == nullptr) return nullptr;
    S->ops->gettype = blockSolverType;
    S->ops->getid = blockSolverId;
    S->ops->initialize = blockSolverInitialize;
    S->ops->setup = blockSolverSetup;
    S->ops->solve = blockSolverSolve;
    S->ops->lastflag = blockSolverLastFlag;
    S->ops->free = blockSolverFree;

    auto* c = static_cast<BlockSolverContent*>(std::calloc(1, sizeof(BlockSolverContent)));
    S->content = c;
    if (c != nullptr) {
        c->threads = 1;
        c->pivots = static_cast<int*>(std::calloc(static_cast<size_t>(n), sizeof(int)));
        c->rowScale = static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
        c->interfaces = matrix(A)->blocks - 1;
        c->couplings = newCouplings(c->interfaces, matrix(A)->n);
        c->transposed = static_cast<bool*>(std::calloc(static_cast<size_t>(matrix(A)->blocks), sizeof(bool)));
    }
    if (c == nullptr || c->pivots == nullptr || c->rowScale == nullptr || !partitionReady(c, matrix(A))
        || c->couplings == nullptr || c->transposed == nullptr) {
        blockSolverFree(S);
        return nullptr;
    }
    return S;
}

void SUNLinSol_BlockTridiagonalSetThreads(SUNLinearSolver S, int threads) { solver(S)->threads = threads; }

void SUNLinSol_BlockTridiagonalSetSinglePrecision(SUNLinearSolver S, bool single) { solver(S)->single = single; }

void SUNLinSol_BlockTridiagonalKeepMatrix(SUNLinearSolver S, bool keep) { solver(S)->keepMatrix = keep; }

void useSerialBlas()
{
    if (openblas_set_num_threads) openblas_set_num_threads(1);
    // The threads a threaded OpenBLAS started at load spin for a while before they sleep; with
    // one thread they have nothing to do, so they are stopped.
    if (blas_thread_shutdown_) blas_thread_shutdown_();
}
