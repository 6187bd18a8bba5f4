#pragma once
// Activity coefficients of the liquid propane / n-heptane mixture.

// Combinatorial UNIFAC activity coefficients of liquid propane (x[0]) and n-heptane (x[1]).
void getGamma(const double* x, double* gamma);
