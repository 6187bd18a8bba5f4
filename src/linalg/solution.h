#pragma once
// The six solution vectors of the integrator and the SUNDIALS context they live in.
#include <cstddef>

#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>

// The process-wide SUNDIALS context, created on first use; every SUNDIALS object of the run
// (vectors, integrator, matrix, linear solver) is created with it.
SUNContext sunContext(void);
// Releases the context; call it after every object created with it has been destroyed.
void freeSunContext(void);

// Creates y, ydot, id, res, atolv, constraints in that order, each of length neq (serial vectors:
// threads work over grid points inside the residual, not over vector operations): res is filled
// with 1, the others with 0. Returns 0, or prints "Allocation Failed!" and returns 1 at the first
// vector that cannot be created (its handle is then null, earlier handles keep their vectors and
// later handles are left untouched).
int allocateSolution(size_t neq, N_Vector* y, N_Vector* ydot, N_Vector* id,
                     N_Vector* res, N_Vector* atolv, N_Vector* constraints);

// Destroys every non-null vector in argument order (note res before id), printing one line for
// each, then an empty line. The handles are left as they were.
void freeSolution(N_Vector* y, N_Vector* ydot, N_Vector* res, N_Vector* id, N_Vector* atolv,
                  N_Vector* constraints);
