#pragma once
// A problem record built by hand on the project's propane/n-heptane mechanism, with the
// integrator's vectors y, ydot and F, for tests of the residual and the output writers.
#include <memory>
#include <string>
#include <vector>

#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>

#include <gas/IdealGasMix.h>
#include <gas/Transport.h>

#include "problem/UserData.h"

class SolverRecord {
public:
    // Species numbers of the mechanism, counted from 1.
    enum { C3H8 = 1, nC7H16, O2, N2, CO2, H2O };

    SolverRecord();
    ~SolverRecord();
    SolverRecord(const SolverRecord&) = delete;
    SolverRecord& operator=(const SolverRecord&) = delete;

    // npts points on a uniform psi grid; y, ydot and F zero.
    void resize(size_t npts);
    // One point's state; Y holds nsp mass fractions.
    void setPoint(size_t i, double R, double T, const std::vector<double>& Y, double P, double M = 0.0);
    // psi and gasMass from the radius profile of y, by the rule the initial state uses.
    void placePsiFromRadii();

    double* y() { return N_VGetArrayPointer(yv); }
    double* ydot() { return N_VGetArrayPointer(ydotv); }
    double* F() { return N_VGetArrayPointer(Fv); }
    size_t index(size_t point, size_t offset) const { return (point - 1) * data.nvar + offset; }
    double& at(size_t point, size_t offset) { return y()[index(point, offset)]; }
    double& rate(size_t point, size_t offset) { return ydot()[index(point, offset)]; }
    double& res(size_t point, size_t offset) { return F()[index(point, offset)]; }
    size_t kY(size_t species) const { return data.kY + species - 1; }

    UserDataTag data{};
    N_Vector yv = nullptr, ydotv = nullptr, Fv = nullptr;
    std::vector<double> inner, psi, timescale;

private:
    void destroyVectors();
    SUNContext context = nullptr;
    std::unique_ptr<gas::IdealGasMix> mix;
    std::unique_ptr<gas::Transport> transport;
};

// A stream that collects what is written to it in memory; text() is complete once closed.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    FILE* stream() const { return file; }
    // Closes the stream (unless forget() recorded that the code under test closed it) and
    // returns everything written to it.
    std::string text();
    void forget() { file = nullptr; }

private:
    FILE* file;
    char* buffer = nullptr;
    size_t size = 0;
};
