#pragma once
// Cleaning of the mass fractions between integrator steps, and the tolerance vector.
#include <nvector/nvector_serial.h>

#include "problem/UserData.h"

// Mass fractions of magnitude up to massFractionTolerance become 0; the bath gas then
// takes up the remainder so that every point's mass fractions add up to one.
void floorSmallValue(UserData data, N_Vector* y);

// One absolute tolerance per kind of entry of a point block.
struct absoluteTolerancesTag {
    double temperature, radius, pressure, Mdot, massFraction, bathGas;
};
// Fills the npts blocks of atol; the bath gas (kBath) gets bathGas, every other species
// massFraction.
void fillAbsoluteTolerances(const UserDataTag* data, const absoluteTolerancesTag* tolerances, double* atol);

// Relaxed tolerances of a build and the peak temperature from which they apply: trigger, or
// initialTemperature + trigger when triggerFromInitial is set.
struct toleranceRelaxationTag {
    double trigger;
    int triggerFromInitial;
    double relativeTolerance;
    absoluteTolerancesTag absolute;
};
// When the peak temperature of y reaches the trigger, sets the record's relativeTolerance and
// fills atolv with the relaxed values and returns 1; below it changes nothing and returns 0.
int resetTolerance(UserData data, N_Vector* y, N_Vector* atolv, const toleranceRelaxationTag* relaxation);
