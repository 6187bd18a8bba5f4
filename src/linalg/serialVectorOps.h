#pragma once
// Compiled replacements for the element-wise operations and reductions of a serial N_Vector.
//
// The Debian build of the serial vectors is unoptimised: their loops keep every value on the
// stack and run several times slower than the same loop compiled here (a masked weighted
// norm 8.9 against 1.0 ns per entry). The integrator spends a quarter of a small run in them.
// These replacements give the library's results bit for bit: the same special cases of the
// linear sum, the same order of every sum, no contracted multiply-adds.
#include <nvector/nvector_serial.h>

// Points the operations table of v at the compiled operations. Clones of v share them.
void useCompiledSerialOps(N_Vector v);
