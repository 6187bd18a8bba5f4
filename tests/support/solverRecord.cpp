#include "solverRecord.h"

#include <cstdlib>

#include "setup/initialState.h"
#include "setup/problemSetup.h"

SolverRecord::SolverRecord()
{
    SUNContext_Create(nullptr, &context);
    mix = std::make_unique<gas::IdealGasMix>(MECHANISM_FILE);
    transport.reset(gas::newTransportMgr("Mix", mix.get()));
    data.gas = mix.get();
    data.trans = transport.get();
    data.nsp = mix->nSpecies();
    setOffsets(&data);
    data.kBath = N2;
    data.kOxidizer = O2;
    data.kDrop[0] = C3H8;
    data.kDrop[1] = nC7H16;
    data.dropletComposition[0] = 0.6;
    data.dropletComposition[1] = 0.4;
    data.metric = 2;
    data.domainLength = 1e-3;
    data.constantPressure = 1;
    data.initialTemperature = 300.0;
    data.isotherm = 1000.0;
    data.massFractionTolerance = 1e-9;
    data.ignTime = -1.0; // no ignition kernel unless a test sets one
    inner.assign(data.nsp, 0.0);
    data.innerMassFractions = inner.data();
    resize(4);
}

SolverRecord::~SolverRecord()
{
    destroyVectors();
    SUNContext_Free(&context);
}

void SolverRecord::resize(size_t npts)
{
    destroyVectors();
    data.npts = npts;
    data.neq = data.nvar * npts;
    psi.resize(npts);
    for (size_t i = 0; i < npts; i++) psi[i] = npts > 1 ? double(i) / double(npts - 1) : 0.0;
    data.uniformGrid = psi.data();
    data.gasMass = 1e-9;
    timescale.assign(npts * data.nsp, 0.0);
    data.timescale = timescale.data();
    for (N_Vector* v : {&yv, &ydotv, &Fv}) {
        *v = N_VNew_Serial(data.neq, context);
        N_VConst(0.0, *v);
    }
}

void SolverRecord::setPoint(size_t i, double R, double T, const std::vector<double>& Y, double P, double M)
{
    at(i, data.kR) = R;
    at(i, data.kT) = T;
    for (size_t k = 1; k <= data.nsp; k++) at(i, kY(k)) = Y[k - 1];
    at(i, data.kP) = P;
    at(i, data.kMdot) = M;
}

void SolverRecord::placePsiFromRadii()
{
    initializePsiGrid(y(), psi.data(), &data);
}

void SolverRecord::destroyVectors()
{
    for (N_Vector* v : {&yv, &ydotv, &Fv}) {
        if (*v) N_VDestroy(*v);
        *v = nullptr;
    }
}

MemoryFile::MemoryFile() : file(open_memstream(&buffer, &size)) {}

MemoryFile::~MemoryFile()
{
    if (file) fclose(file);
    free(buffer);
}

std::string MemoryFile::text()
{
    if (file) fclose(file);
    file = nullptr;
    return buffer ? std::string(buffer, size) : std::string();
}
