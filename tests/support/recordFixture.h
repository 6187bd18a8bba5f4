#pragma once
// A problem record built by hand on the project's global propane/n-heptane mechanism, with its
// solution vectors, for tests of the initial-state modules.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>

#include <gas/IdealGasMix.h>
#include <gas/Transport.h>

#include "grid/gridRoutines.h"
#include "problem/UserData.h"

class RecordTest : public ::testing::Test {
protected:
    // Species numbers of the mechanism, counted from 1.
    enum { C3H8 = 1, nC7H16, O2, N2, CO2, H2O };

    void SetUp() override;
    void TearDown() override;

    // Sizes the record, its arrays and the vectors for npts points on a fixed grid.
    void resize(size_t npts);
    // Gives the record an adaptive grid of basePts base points (uniform density outside a
    // fine region of half width 0.1 refined 3 times).
    void useAdaptiveGrid(size_t basePts);

    double* y() { return N_VGetArrayPointer(yVector); }
    double* ydot() { return N_VGetArrayPointer(ydotVector); }
    double& at(size_t point, size_t offset) { return y()[(point - 1) * data.nvar + offset]; }
    double& massFraction(size_t point, size_t species) { return at(point, data.kY + species - 1); }

    UserDataTag data{};
    std::unique_ptr<gas::IdealGasMix> mix;
    std::unique_ptr<gas::Transport> transport;
    std::vector<double> inner, uniform, timescale;
    N_Vector yVector = nullptr, ydotVector = nullptr, idVector = nullptr;

private:
    void destroyVectors();
    SUNContext context = nullptr;
    std::unique_ptr<gridTag> grid;
    std::vector<double> gridX, gridXOld;
};

// Runs a test in a fresh temporary directory, for the files the modules read and write.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;

private:
    std::string previous, path;
};
