#pragma once
// Kinetic theory of dilute gases: pure-species viscosity and conductivity, binary
// diffusion, the combination rules for unlike pairs, and the ln T polynomial fits.
#include <cstddef>

#include "gas/Species.h"

namespace gas {
namespace kinetic {

constexpr int FitDegree = 4;
constexpr int FitTerms = FitDegree + 1;

// Lennard-Jones data of one species in SI units.
struct Molecule {
    double mass;      // [kg] per molecule
    double epsK;      // well depth eps/k_B [K]
    double sigma;     // collision diameter [m]
    double dipole;    // [C m]
    double alpha;     // polarizability [m^3]
    double zrot298;   // rotational relaxation number at 298 K
    double cvRot;     // rotational heat capacity / k_B: 0, 1 or 1.5
};

// Effective parameters of a colliding pair.
struct Pair {
    double epsK;
    double sigma;
    double deltaStar;   // reduced dipole moment, 0 unless both are polar
    double reducedMass; // [kg]
};

// Throws GasError naming the species when its geometry or parameters are unusable.
Molecule molecule(const Species& sp);
// Combination rules, with the polar-nonpolar correction of the well depth and diameter.
Pair pair(const Molecule& a, const Molecule& b);
// Reduced dipole moment mu^2/(2 eps sigma^3) of a molecule with itself.
double deltaStar(const Molecule& m);

double viscosity(const Molecule& m, double T);          // [Pa s]
double diffusionTimesPressure(const Pair& p, double T); // D_ij P [Pa m^2/s]
// Rotational relaxation number at T scaled from 298 K (Parker): Z(T) = Z(298) parkerScaling.
double parkerScaling(const Molecule& m, double T);
double rotationalRelaxation(const Molecule& m, double T);
// Pure-species conductivity [W/(m K)] with translational, rotational and vibrational
// parts; cvR is the molar heat capacity cv/R, W the molar mass, dpSelf = D_kk P.
double conductivity(const Molecule& m, double W, double T, double cvR, double eta, double dpSelf);

// Least-squares fit, relative to the values, of y(T) by a polynomial in ln T - lnT0
// (degree + 1 coefficients, lowest power first).
void fitLogT(const double* T, const double* y, std::size_t n, double* coeffs, int degree = FitDegree,
             double lnT0 = 0.0);
inline double evalPolynomial(const double* c, int degree, double z) {
    double v = c[degree];
    for (int k = degree - 1; k >= 0; --k)
        v = v * z + c[k];
    return v;
}
inline double evalLogT(const double* c, double lnT) { return evalPolynomial(c, FitDegree, lnT); }

} // namespace kinetic
} // namespace gas
