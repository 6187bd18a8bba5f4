#include "linalg/solution.h"

#include <cstdio>

#include "linalg/serialVectorOps.h"

static SUNContext context = nullptr;

SUNContext sunContext(void) {
    if (!context && SUNContext_Create(nullptr, &context) != 0) context = nullptr;
    return context;
}

void freeSunContext(void) {
    if (context) SUNContext_Free(&context);
    context = nullptr;
}

// Creates one vector filled with value; prints the failure line when it cannot be created.
static int newFilledVector(size_t neq, double value, N_Vector* v) {
    SUNContext ctx = sunContext();
    *v = ctx ? N_VNew_Serial(static_cast<sunindextype>(neq), ctx) : nullptr;
    if (*v == nullptr) {
        puts("Allocation Failed!");
        return 1;
    }
    useCompiledSerialOps(*v);
    N_VConst(value, *v);
    return 0;
}

int allocateSolution(size_t neq, N_Vector* y, N_Vector* ydot, N_Vector* id,
                     N_Vector* res, N_Vector* atolv, N_Vector* constraints) {
    N_Vector* handles[] = {y, ydot, id, res, atolv, constraints};
    for (N_Vector* h : handles) {
        const double fill = (h == res) ? 1.0 : 0.0;
        if (newFilledVector(neq, fill, h) != 0) return 1;
    }
    return 0;
}

static void destroyVector(N_Vector* v, const char* message) {
    if (*v == nullptr) return;
    N_VDestroy(*v);
    puts(message);
}

void freeSolution(N_Vector* y, N_Vector* ydot, N_Vector* res, N_Vector* id, N_Vector* atolv,
                  N_Vector* constraints) {
    destroyVector(y, "y Destroyed!");
    destroyVector(ydot, "ydot Destroyed!");
    destroyVector(res, "res Destroyed!");
    destroyVector(id, "id Destroyed!");
    destroyVector(atolv, "atolv Destroyed!");
    destroyVector(constraints, "constraints Destroyed!");
    puts("\n");
}
