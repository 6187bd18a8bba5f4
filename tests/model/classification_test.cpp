/*
 * Checks how species names and the gas composition turn into species numbers counted from 1, and
 * how these numbers and three switches decide which entries of the id vector are 1.0 and which
 * 0.0. Tests that need a bath gas set the mixture's composition first, because the choice follows
 * the state the gas holds at the call. The full classification also prints the numbers it found,
 * so its calls run with stdout captured.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "model/classification.h"
#include "recordFixture.h"

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class ClassificationTest : public RecordTest {
protected:
    double id(size_t point, size_t offset) const
    {
        // Points count from 1 but offsets within a point from 0: point 3 starts at entry 2 * nvar.
        return N_VGetArrayPointer(idVector)[(point - 1) * data.nvar + offset];
    }
    void setComposition(const char* Y) { mix->setState_TPY(300.0, 101325.0, Y); }
};

TEST_F(ClassificationTest, SpeciesFoundByExactNameIncludingTheLast)
{
    const char* names[] = {"C3H8", "nC7H16", "O2", "N2", "CO2", "H2O"};
    ASSERT_EQ(data.nsp, 6u);
    for (size_t k = 1; k <= 6; k++)
        EXPECT_EQ(specIndex(&data, names[k - 1]), k) << names[k - 1];
    // Matching respects case and trailing spaces. 0 can mean "not found" because species numbers
    // start at 1.
    for (const char* absent : {"o2", "O2 ", "AR", ""})
        EXPECT_EQ(specIndex(&data, absent), 0u) << '"' << absent << '"';
    EXPECT_EQ(oxidizerIndex(&data), size_t(O2));
}

TEST_F(ClassificationTest, BathGasIsTheLargestAndTiesGoToTheHigherNumber)
{
    struct Case {
        const char* Y;
        size_t bath;
    };
    const Case cases[] = {
        {"C3H8:0.06, O2:0.22, N2:0.72", N2},
        {"N2:0.4, CO2:0.4, O2:0.2", CO2},
        {"C3H8:0.5, H2O:0.5", H2O},
        {"C3H8:1", C3H8},
    };
    for (const Case& c : cases) {
        setComposition(c.Y);
        EXPECT_EQ(BathGasIndex(&data), c.bath) << c.Y;
    }
}

TEST_F(ClassificationTest, LooksUpAndPrintsTheSpeciesNumbers)
{
    strcpy(data.dropletSpecies[0], "C3H8");
    strcpy(data.dropletSpecies[1], "nC7H16");
    setComposition("C3H8:0.06, O2:0.22, N2:0.72");
    CaptureStdout();
    EXPECT_EQ(setAlgebraicVariables(&idVector, &data), 0);
    EXPECT_EQ(GetCapturedStdout(),
              "Oxidizer index: 3\nBath gas index:4\nDroplet species index:1,2\n");
    EXPECT_EQ(data.kBath, size_t(N2));
    EXPECT_EQ(data.kOxidizer, size_t(O2));
    EXPECT_EQ(data.kDrop[0], size_t(C3H8));
    EXPECT_EQ(data.kDrop[1], size_t(nC7H16));

    // The second call must replace the 2 left by the first with 0, not keep it.
    strcpy(data.dropletSpecies[1], "C12H26");
    CaptureStdout();
    setAlgebraicVariables(&idVector, &data);
    EXPECT_EQ(data.kDrop[1], 0u);
    GetCapturedStdout();
}

// Identity of every variable of every point for each combination of the three switches.
TEST_F(ClassificationTest, IdentityTableForEverySwitch)
{
    resize(4);
    // Makes N2 the bath gas, which the expected species values below rely on.
    setComposition("C3H8:0.06, O2:0.22, N2:0.72");
    struct Case {
        int constantPressure, dirichletInner, dirichletOuter;
        // firstT is 0 exactly when dirichletInner is set, lastT and lastSpecies are 1 exactly when
        // dirichletOuter is set, and lastP equals constantPressure.
        double firstT, lastT, lastSpecies, lastP;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 0, 0, 1}, {1, 1, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 1, 1},
        {1, 1, 1, 0, 1, 1, 1}, {0, 0, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0},
        {0, 0, 1, 1, 1, 1, 0}, {0, 1, 1, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        data.constantPressure = c.constantPressure;
        data.dirichletInner = c.dirichletInner;
        data.dirichletOuter = c.dirichletOuter;
        CaptureStdout();
        setAlgebraicVariables(&idVector, &data);
        GetCapturedStdout();
        SCOPED_TRACE("constantPressure " + std::to_string(c.constantPressure) + ", dirichletInner " +
                     std::to_string(c.dirichletInner) + ", dirichletOuter " +
                     std::to_string(c.dirichletOuter));
        const size_t last = data.npts;
        EXPECT_EQ(id(1, data.kR), 1.0);
        EXPECT_EQ(id(1, data.kT), c.firstT);
        EXPECT_EQ(id(last, data.kR), 0.0);
        EXPECT_EQ(id(last, data.kT), c.lastT);
        EXPECT_EQ(id(last, data.kP), c.lastP);
        for (size_t point = 1; point <= last; point++) {
            const bool interior = point > 1 && point < last;
            if (interior) {
                EXPECT_EQ(id(point, data.kR), 0.0) << "point " << point;
                EXPECT_EQ(id(point, data.kT), 1.0) << "point " << point;
                EXPECT_EQ(id(point, data.kP), 0.0) << "point " << point;
            }
            EXPECT_EQ(id(point, data.kMdot), 0.0) << "point " << point;
            for (size_t k = 1; k <= data.nsp; k++) {
                // The bath species is 0 at every point and the first point is 0 for all species;
                // otherwise interior points give 1, and only the last point depends on the switch.
                const double expected = (k == size_t(N2) || point == 1) ? 0.0
                                        : interior                      ? 1.0
                                                                        : c.lastSpecies;
                EXPECT_EQ(id(point, data.kY + k - 1), expected) << "point " << point << " species " << k;
            }
        }
        // Holds in all eight cases: constantPressure shows only in the last point's pressure
        // entry.
        EXPECT_EQ(id(1, data.kP), 0.0);
    }
}
