#pragma once
// The analytic columns of the structured Jacobian: the gas columns (radius, temperature, mass
// fractions, pressure, mass flux) of the points from the third outwards, in the state at the
// frozen transport properties. The radius moves the areas of the point and its faces and the
// faces' spacings; the temperature the point's density, c_p and enthalpies, the conduction and
// the faces' thermal diffusion; a mass fraction the point's mole fractions, density and c_p and,
// through the frozen maps, the diffusive fluxes of its two faces; the pressure the density; the
// mass flux the convection; and the rows of the point and its neighbours (the outer boundary's
// differences among them) are linear in those.
#include <cstddef>

#include <sundials/sundials_matrix.h>

#include "model/jacobianWork.h"

// What the rows of interior point m make of its density, c_p, temperatures, face fluxes and
// mass flux: per cell 1/hc, per width 1/hw and the convection factor M/hw, the energy row's
// conduction K with the conductances of its faces (per unit temperature difference), its
// enthalpy-flux term E = (A/c_p) G T' (G = Ru/2 sum_k c_p,k/R / W_k (jL_k + jR_k), T' with the
// weights of T_m-1, T_m and T_m+1) and the factor A T'/c_p per unit G, and the rest of that row
// over rho c_p (heat release, source, loss, pressure change), read off the current row.
struct interiorTermsTag {
    double perCell, perWidth, convection, K, conductanceLeft, conductanceRight, E, G, areaOverCp, perG, overRhoCp;
    double weights[3];
};

// Whether point i's columns are analytic: from point 3 outwards (point 2's columns enter the
// surface's rows, which read the liquid's properties), unless every column is to be a quotient.
bool analyticColumns(const jacobianWorkTag* w, size_t i);
// Whether column c of such a point is: every gas column, but the pressure where a resolved
// liquid's point reads it.
bool hasAnalyticColumn(const UserDataTag* data, size_t i, size_t c);
// What the columns of point i read of its rows and its neighbours': the terms of the interior
// points among i - 1, i and i + 1 (terms[0..2], zero elsewhere), and the scratch of s.
void prepareAnalyticColumns(const jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i,
                            interiorTermsTag* terms);
// Column c of point i in the three blocks of J it enters (its own block's entries added to what
// the block holds); false when an entry is not finite.
bool analyticColumn(const jacobianWorkTag* w, threadScratchTag* s, const residualViewTag* r, size_t i, size_t c,
                    const interiorTermsTag* terms, double cj, SUNMatrix J);
