#include "recordFixture.h"
#include "setup/problemSetup.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

void RecordTest::SetUp()
{
    SUNContext_Create(nullptr, &context);
    mix = std::make_unique<gas::IdealGasMix>(MECHANISM_FILE);
    transport.reset(gas::newTransportMgr("Mix", mix.get()));
    mix->setState_TPX(300.0, 101325.0, "C3H8:1, O2:10, N2:37.6");

    data.gas = mix.get();
    data.trans = transport.get();
    data.nsp = mix->nSpecies();
    setOffsets(&data);
    data.domainLength = 0.01;
    data.Rd = 1e-4;
    data.firstRadius = 1e-4;
    data.initialTemperature = 300.0;
    data.initialPressure = 1.0;
    data.dropletComposition[0] = data.dropletComposition[1] = 0.5;
    data.Rg = 1.0;
    data.mixingWidth = 1e-4;
    data.shift = 0.003;
    data.massFractionTolerance = 1e-9;
    data.constantPressure = 1;
    data.wallTemperature = 298.0;
    inner.assign(data.nsp, 0.0);
    data.innerMassFractions = inner.data();
    resize(11);
}

void RecordTest::resize(size_t npts)
{
    destroyVectors();
    data.npts = npts;
    data.neq = data.nvar * npts;
    uniform.assign(npts, 0.0);
    data.uniformGrid = uniform.data();
    yVector = N_VNew_Serial(data.neq, context);
    ydotVector = N_VNew_Serial(data.neq, context);
    idVector = N_VNew_Serial(data.neq, context);
    N_VConst(0.0, yVector);
    N_VConst(0.0, ydotVector);
    N_VConst(-1.0, idVector);
}

void RecordTest::useAdaptiveGrid(size_t basePts)
{
    grid = std::make_unique<gridTag>();
    *grid = gridTag{};
    grid->basePts = basePts;
    grid->gridDensitySlope = 20.0;
    grid->fineGridHalfWidth = 0.1;
    grid->gridRefinement = 3.0;
    grid->leftRefineFactor = 1.0;
    grid->rightRefineFactor = 1.0;
    grid->nPts = maxPoints(basePts, &grid->gridDensitySlope, &grid->fineGridHalfWidth,
                           &grid->gridRefinement, &grid->leftRefineFactor,
                           &grid->rightRefineFactor, &grid->refineLeft, &grid->refineRight);
    grid->leastMove = grid->fineGridHalfWidth;
    gridX.assign(grid->nPts, 0.0);
    gridXOld.assign(grid->nPts, 0.0);
    grid->x = gridX.data();
    grid->xOld = gridXOld.data();
    data.grid = grid.get();
    data.adaptiveGrid = 1;
    resize(grid->nPts);
}

void RecordTest::destroyVectors()
{
    for (N_Vector* v : {&yVector, &ydotVector, &idVector}) {
        if (*v)
            N_VDestroy(*v);
        *v = nullptr;
    }
}

void RecordTest::TearDown()
{
    destroyVectors();
    SUNContext_Free(&context);
}

ScratchDirectory::ScratchDirectory()
{
    char cwd[4096];
    previous = getcwd(cwd, sizeof cwd) ? cwd : ".";
    std::string pattern = ::testing::TempDir() + "initial_b_XXXXXX";
    path = mkdtemp(pattern.data()) ? pattern : "";
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(chdir(path.c_str()), 0);
}

ScratchDirectory::~ScratchDirectory()
{
    if (chdir(previous.c_str()) == 0 && !path.empty())
        std::filesystem::remove_all(path);
}

void ScratchDirectory::write(const std::string& name, const std::string& text) const
{
    std::ofstream(name, std::ios::binary) << text;
}

std::string ScratchDirectory::read(const std::string& name) const
{
    std::ostringstream text;
    text << std::ifstream(name, std::ios::binary).rdbuf();
    return text.str();
}
