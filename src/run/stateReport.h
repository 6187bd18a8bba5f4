#pragma once
// What is wrong with a state at which the consistent initial conditions could not be found.
#include <cstddef>
#include <string>

#include <nvector/nvector_serial.h>

#include "problem/UserData.h"

// Name of entry i of a solution vector: "R", "T", "Y_<species>", "P" or "Mdot".
std::string variableName(const UserDataTag* data, size_t i);

// Prints what is out of range at (t, y, ydot), one line per kind with the count and the farthest
// entry (temperatures outside the thermodynamic fits, clearly negative mass fractions, a droplet
// a droplet state
// outside the two-component liquid's range), then the count largest residual entries
// (point counted from 1, variable, value; entries that are no number first). res receives the
// residual.
void reportUnsolvableState(UserData data, double t, N_Vector y, N_Vector ydot, N_Vector res, size_t count);
