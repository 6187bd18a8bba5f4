#include "linalg/serialVectorOps.h"

#include <cmath>

namespace {

struct Span {
    double* d;
    sunindextype n;
};

Span span(N_Vector v) { return {NV_DATA_S(v), NV_LENGTH_S(v)}; }

double rootOrZero(double x) { return x <= 0.0 ? 0.0 : std::sqrt(x); }

// z_i = f(x_i, y_i)
template <class Combine>
void combine(N_Vector x, N_Vector y, N_Vector z, Combine f) {
    const double *xd = NV_DATA_S(x), *yd = NV_DATA_S(y);
    const Span out = span(z);
    for (sunindextype i = 0; i < out.n; ++i) out.d[i] = f(xd[i], yd[i]);
}

// z_i = f(x_i)
template <class Map>
void transform(N_Vector x, N_Vector z, Map f) {
    const double* xd = NV_DATA_S(x);
    const Span out = span(z);
    for (sunindextype i = 0; i < out.n; ++i) out.d[i] = f(xd[i]);
}

// z = a x + b y with the library's cases, which differ in rounding (equal and opposite weights
// factor out) and in the sign of a zero result (a unit weight adds or subtracts).
void linearSum(double a, N_Vector x, double b, N_Vector y, N_Vector z) {
    if (a == 1.0) combine(x, y, z, [b](double u, double v) { return u + b * v; });
    else if (b == 1.0) combine(x, y, z, [a](double u, double v) { return a * u + v; });
    else if (a == -1.0) combine(x, y, z, [b](double u, double v) { return b * v - u; });
    else if (b == -1.0) combine(x, y, z, [a](double u, double v) { return a * u - v; });
    else if (a == b) combine(x, y, z, [a](double u, double v) { return a * (u + v); });
    else if (a == -b) combine(x, y, z, [a](double u, double v) { return a * (u - v); });
    else combine(x, y, z, [a, b](double u, double v) { return a * u + b * v; });
}

void constant(double c, N_Vector z) {
    const Span out = span(z);
    for (sunindextype i = 0; i < out.n; ++i) out.d[i] = c;
}

void product(N_Vector x, N_Vector y, N_Vector z) {
    combine(x, y, z, [](double u, double v) { return u * v; });
}

void quotient(N_Vector x, N_Vector y, N_Vector z) {
    combine(x, y, z, [](double u, double v) { return u / v; });
}

void scale(double c, N_Vector x, N_Vector z) {
    transform(x, z, [c](double u) { return c * u; });
}

void absolute(N_Vector x, N_Vector z) {
    transform(x, z, [](double u) { return std::fabs(u); });
}

void inverse(N_Vector x, N_Vector z) {
    transform(x, z, [](double u) { return 1.0 / u; });
}

void addConstant(N_Vector x, double b, N_Vector z) {
    transform(x, z, [b](double u) { return u + b; });
}

double dotProduct(N_Vector x, N_Vector y) {
    const double *xd = NV_DATA_S(x), *yd = NV_DATA_S(y);
    double sum = 0.0;
    for (sunindextype i = 0, n = NV_LENGTH_S(x); i < n; ++i) sum += xd[i] * yd[i];
    return sum;
}

double maxNorm(N_Vector x) {
    const Span in = span(x);
    double largest = 0.0;
    for (sunindextype i = 0; i < in.n; ++i) {
        const double a = std::fabs(in.d[i]);
        largest = a > largest ? a : largest;
    }
    return largest;
}

double weightedSquareSum(N_Vector x, N_Vector w) {
    const double *xd = NV_DATA_S(x), *wd = NV_DATA_S(w);
    double sum = 0.0;
    for (sunindextype i = 0, n = NV_LENGTH_S(x); i < n; ++i) {
        const double p = xd[i] * wd[i];
        sum += p * p;
    }
    return sum;
}

double wrmsNorm(N_Vector x, N_Vector w) {
    return rootOrZero(weightedSquareSum(x, w) / static_cast<double>(NV_LENGTH_S(x)));
}

double wrmsNormMask(N_Vector x, N_Vector w, N_Vector id) {
    const double *xd = NV_DATA_S(x), *wd = NV_DATA_S(w), *idd = NV_DATA_S(id);
    const sunindextype n = NV_LENGTH_S(x);
    double sum = 0.0;
    for (sunindextype i = 0; i < n; ++i) {
        const double p = xd[i] * wd[i];
        sum += idd[i] > 0.0 ? p * p : 0.0;
    }
    return rootOrZero(sum / static_cast<double>(n));
}

double minimum(N_Vector x) {
    const Span in = span(x);
    double smallest = in.d[0];
    for (sunindextype i = 1; i < in.n; ++i) smallest = in.d[i] < smallest ? in.d[i] : smallest;
    return smallest;
}

double wl2Norm(N_Vector x, N_Vector w) { return rootOrZero(weightedSquareSum(x, w)); }

double l1Norm(N_Vector x) {
    const Span in = span(x);
    double sum = 0.0;
    for (sunindextype i = 0; i < in.n; ++i) sum += std::fabs(in.d[i]);
    return sum;
}

void compare(double c, N_Vector x, N_Vector z) {
    transform(x, z, [c](double u) { return std::fabs(u) >= c ? 1.0 : 0.0; });
}

// z = 1/x where x is non-zero; false when some entry of x is zero (its z is left alone).
sunbooleantype invertTest(N_Vector x, N_Vector z) {
    const double* xd = NV_DATA_S(x);
    const Span out = span(z);
    sunbooleantype noZero = SUNTRUE;
    for (sunindextype i = 0; i < out.n; ++i) {
        if (xd[i] == 0.0) noZero = SUNFALSE;
        else out.d[i] = 1.0 / xd[i];
    }
    return noZero;
}

// m marks the entries of x that break their constraint c (±2: strictly signed, ±1: signed or
// zero, 0: none); true when none does.
sunbooleantype constraintMask(N_Vector c, N_Vector x, N_Vector m) {
    const double *cd = NV_DATA_S(c), *xd = NV_DATA_S(x);
    const Span out = span(m);
    sunbooleantype allMet = SUNTRUE;
    for (sunindextype i = 0; i < out.n; ++i) {
        const double signedValue = xd[i] * cd[i], strength = std::fabs(cd[i]);
        const bool broken = cd[i] != 0.0 && ((strength > 1.5 && signedValue <= 0.0) ||
                                             (strength > 0.5 && signedValue < 0.0));
        out.d[i] = broken ? 1.0 : 0.0;
        if (broken) allMet = SUNFALSE;
    }
    return allMet;
}

// The smallest num/denom over the non-zero denominators, the largest double when there is none.
double minQuotient(N_Vector num, N_Vector denom) {
    const double *nd = NV_DATA_S(num), *dd = NV_DATA_S(denom);
    double smallest = SUN_BIG_REAL;
    bool found = false;
    for (sunindextype i = 0, n = NV_LENGTH_S(num); i < n; ++i) {
        if (dd[i] == 0.0) continue;
        const double q = nd[i] / dd[i];
        smallest = found ? (smallest < q ? smallest : q) : q;
        found = true;
    }
    return smallest;
}

}  // namespace

void useCompiledSerialOps(N_Vector v) {
    N_Vector_Ops ops = v->ops;
    ops->nvlinearsum = linearSum;
    ops->nvconst = constant;
    ops->nvprod = product;
    ops->nvdiv = quotient;
    ops->nvscale = scale;
    ops->nvabs = absolute;
    ops->nvinv = inverse;
    ops->nvaddconst = addConstant;
    ops->nvdotprod = dotProduct;
    ops->nvmaxnorm = maxNorm;
    ops->nvwrmsnorm = wrmsNorm;
    ops->nvwrmsnormmask = wrmsNormMask;
    ops->nvmin = minimum;
    ops->nvwl2norm = wl2Norm;
    ops->nvl1norm = l1Norm;
    ops->nvcompare = compare;
    ops->nvinvtest = invertTest;
    ops->nvconstrmask = constraintMask;
    ops->nvminquotient = minQuotient;
}
