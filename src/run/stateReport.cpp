#include "run/stateReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "common/messages.h"
#include "model/liquidModel.h"

#include "gas/IdealGasMix.h"
#include "liquid/liquid.h"
#include "model/liquidProperties.h"
#include "model/residue.h"

namespace {

// A mass fraction below this is wrong, not a trace the integrator may leave.
const double clearlyNegative = -1e-6;

// Larger magnitude first; an entry that is no number before every number.
bool moreWrong(double a, double b)
{
    if (std::isnan(a) != std::isnan(b)) return std::isnan(a);
    return std::fabs(a) > std::fabs(b);
}

void printLargestEntries(const UserDataTag* data, const double* F, size_t count)
{
    std::vector<size_t> order(data->neq);
    std::iota(order.begin(), order.end(), 0);
    count = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + count, order.end(),
                      [&](size_t a, size_t b) { return moreWrong(F[a], F[b]); });
    puts("Largest residual entries at the last state (point, variable, value):");
    for (size_t n = 0; n < count; ++n) {
        const size_t i = order[n];
        printf("  %lu %s %.6e\n", static_cast<unsigned long>(i / data->nvar + 1), variableName(data, i).c_str(), F[i]);
    }
}

// Entries of one kind that are out of range: how many, and the farthest out.
struct outlierTag {
    size_t count = 0;
    size_t worst = 0;     // entry index
    double distance = 0;  // how far the worst lies outside
};

void note(outlierTag* outliers, size_t i, double distance)
{
    if (!(distance > 0.0) && !std::isnan(distance)) return;
    if (outliers->count++ == 0 || std::isnan(distance) || distance > outliers->distance) {
        outliers->worst = i;
        outliers->distance = std::isnan(distance) ? HUGE_VAL : distance;
    }
}

void printOutliers(const UserDataTag* data, const double* y, const outlierTag& outliers, const char* what)
{
    if (outliers.count == 0) return;
    printf("Out of range: %s, %lu in all, the farthest %s = %g at point %lu\n", what,
           static_cast<unsigned long>(outliers.count), variableName(data, outliers.worst).c_str(), y[outliers.worst],
           static_cast<unsigned long>(outliers.worst / data->nvar + 1));
}

// The properties of the two-component liquid that the residual takes at the droplet surface,
// and its critical pressure, above which it has no saturated states.
void checkDropletLiquid(const UserDataTag* data, const double* y)
{
    if (data->dropletLaws) return;
    const double T = y[data->kT], P = y[data->kP];
    double x[2];
    surfaceLiquidComposition(data, y, x);
    const struct {
        const char* name;
        double value;
    } properties[] = {
        {"density", getLiquidRho(x, T, P)},
        {"heat capacity", getLiquidCp(x, T, P)},
        {"heat of vaporisation", getLiquidHv(x, T, P)},
        {"saturation temperature of propane", liquidBubblePoint(data, x, P)},
    };
    for (const auto& property : properties)
        if (std::isnan(property.value))
            printf("Out of range: the liquid model gives no %s at the droplet surface (T = %g K, P = %g Pa)\n",
                   property.name, T, P);
    try {
        const double critical = liquid::mixtureCriticalPressure(x);
        if (!(P < critical))
            printf("Out of range: the droplet pressure %g Pa is above the critical pressure %g Pa of its liquid\n",
                   P, critical);
    } catch (const std::exception& e) {
        printf("Out of range: the droplet liquid has no critical pressure for its composition: %s\n", e.what());
    }
}

void checkRanges(const UserDataTag* data, const double* y)
{
    checkDropletLiquid(data, y);
    const double Tmin = data->gas->minTemp(), Tmax = data->gas->maxTemp();
    outlierTag temperatures, fractions;
    for (size_t j = 0; j < data->npts; ++j) {
        const size_t point = j * data->nvar;
        const double T = y[point + data->kT];
        note(&temperatures, point + data->kT, std::max(Tmin - T, T - Tmax));
        for (size_t k = 0; k < data->nsp; ++k)
            note(&fractions, point + data->kY + k, clearlyNegative - y[point + data->kY + k]);
    }
    char fits[80];
    snprintf(fits, sizeof fits, "temperatures outside the thermodynamic fits (%g to %g K)", Tmin, Tmax);
    printOutliers(data, y, temperatures, fits);
    printOutliers(data, y, fractions, "negative mass fractions");
}

} // namespace

std::string variableName(const UserDataTag* data, size_t i)
{
    const size_t k = i % data->nvar;
    if (k == data->kR) return "R";
    if (k == data->kT) return "T";
    if (k == data->kP) return "P";
    if (k == data->kMdot) return "Mdot";
    if (k >= data->kLiquid) return liquidVariableName(data, k - data->kLiquid);
    return "Y_" + data->gas->speciesName(k - data->kY);
}

void reportUnsolvableState(UserData data, double t, N_Vector y, N_Vector ydot, N_Vector res, size_t count)
{
    checkRanges(data, N_VGetArrayPointer(y));
    if (!residualRows(t, y, ydot, res, data))
        reportError("The residual cannot be evaluated at the last state: a property library rejects it.\n");
    else
        printLargestEntries(data, N_VGetArrayPointer(res), count); // rows that are not finite first
}
