#pragma once
// Species numbers of the bath gas, the oxidizer and the droplet species, and the
// differential/algebraic identity vector of the integrator. Species numbers count from 1;
// 0 means not found.
#include <cstddef>

#include <nvector/nvector_serial.h>

#include "problem/UserData.h"

// Look up kBath, kOxidizer and kDrop (one number per droplet component, 0 for an unused slot),
// print them and fill *id (1.0 differential, 0.0 algebraic).
// Always returns 0.
int setAlgebraicVariables(N_Vector* id, UserData data);

// Write the classification into id (neq entries) for the record's kBath, constantPressure,
// dirichletInner and dirichletOuter. The radius of the last point is algebraic in every case.
void classifyVariables(double* id, const UserDataTag* data);

// Species of the largest mass fraction in the gas object's current state; ties go to the
// higher species number.
size_t BathGasIndex(const UserDataTag* data);
// Number of "O2", 0 when the mechanism has none.
size_t oxidizerIndex(const UserDataTag* data);
// Number of the species called name (exact, case-sensitive), 0 when absent.
size_t specIndex(const UserDataTag* data, const char* name);
