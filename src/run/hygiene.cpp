#include "run/hygiene.h"

#include <cmath>

#include "grid/frontLocators.h"
#include "model/liquidModel.h"

void floorSmallValue(UserData data, N_Vector* y)
{
    double* ydata = N_VGetArrayPointer(*y);
    size_t bath = data->kBath - 1;
    for (size_t p = 0; p < data->npts; p++) {
        double* Y = ydata + p * data->nvar + data->kY;
        for (size_t j = 0; j < data->nsp; j++)
            if (std::fabs(Y[j]) <= data->massFractionTolerance) Y[j] = 0.0;
        double sum = 0.0;
        for (size_t j = 0; j < data->nsp; j++)
            if (j != bath) sum += Y[j];
        Y[bath] = 1.0 - sum;
    }
}

void fillAbsoluteTolerances(const UserDataTag* data, const absoluteTolerancesTag* tolerances, double* atol)
{
    for (size_t i = 0; i < data->npts; i++) {
        double* b = atol + i * data->nvar;
        b[data->kT] = tolerances->temperature;
        for (size_t j = 1; j <= data->nsp; j++)
            b[data->kY + j - 1] = j == data->kBath ? tolerances->bathGas : tolerances->massFraction;
        b[data->kR] = tolerances->radius;
        b[data->kP] = tolerances->pressure;
        b[data->kMdot] = tolerances->Mdot;
    }
    fillLiquidTolerances(data, tolerances->temperature, tolerances->massFraction, tolerances->radius, atol);
}

int resetTolerance(UserData data, N_Vector* y, N_Vector* atolv, const toleranceRelaxationTag* relaxation)
{
    const double Tmax = maxTemperature(N_VGetArrayPointer(*y), data->kT, data->nvar, data->npts);
    const double trigger = relaxation->trigger + (relaxation->triggerFromInitial ? data->initialTemperature : 0.0);
    if (!(Tmax >= trigger)) return 0;
    data->relativeTolerance = relaxation->relativeTolerance;
    fillAbsoluteTolerances(data, &relaxation->absolute, N_VGetArrayPointer(*atolv));
    return 1;
}
