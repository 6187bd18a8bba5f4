// Built once per form of the generator; GRID_LEFT_END_FACTOR and GRID_EVEN_CORRECTION come
// with the linked form.
#include "grid/gridRoutines.h"
#include "scratchDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr bool kEvenCorrection = GRID_EVEN_CORRECTION;
constexpr double kLeftEndFactor = GRID_LEFT_END_FACTOR;

gridTag settings(size_t basePts, double refinement)
{
    gridTag grid{};
    grid.basePts = basePts;
    grid.gridDensitySlope = 200;
    grid.fineGridHalfWidth = 0.1;
    grid.gridRefinement = refinement;
    grid.leftRefineFactor = 2;
    grid.rightRefineFactor = 2;
    grid.position = 0.5;
    return grid;
}

double density(const gridTag& grid, double x, double centre)
{
    return rho(&x, &grid.gridDensitySlope, &centre, &grid.fineGridHalfWidth, &grid.gridRefinement,
               &grid.leftRefineFactor, &grid.rightRefineFactor, &grid.refineLeft, &grid.refineRight);
}

// Generates x around centre and returns it with the console output.
std::vector<double> generate(gridTag& grid, double centre, std::string* console = nullptr)
{
    std::vector<double> x(grid.nPts, -1);
    testing::internal::CaptureStdout();
    const int status = fillGrid(&grid.basePts, &grid.nPts, &grid.gridDensitySlope, &centre,
                                &grid.fineGridHalfWidth, &grid.gridRefinement, &grid.leftRefineFactor,
                                &grid.rightRefineFactor, &grid.refineLeft, &grid.refineRight, x.data());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << out;
    if (console) *console = out;
    return x;
}

size_t pointCount(const gridTag& grid)
{
    return maxPoints(grid.basePts, &grid.gridDensitySlope, &grid.fineGridHalfWidth, &grid.gridRefinement,
                     &grid.leftRefineFactor, &grid.rightRefineFactor, &grid.refineLeft, &grid.refineRight);
}

// Rounding of the running sum decides the last step of the count.
TEST(GridCount, UniformDensityCountFollowsRunningSum)
{
    const struct {
        size_t basePts;
        size_t nPts;
    } cases[] = {{101, 100}, {11, 11}, {2, 2}};
    for (const auto& c : cases) EXPECT_EQ(pointCount(settings(c.basePts, 1)), c.nPts) << c.basePts;
}

TEST(GridDensity, WindowAndEndsWrapAroundTheInterval)
{
    gridTag grid = settings(101, 5);
    const double fineLeft = 1 + 5.5 * 4 * (kLeftEndFactor == 10 ? 1 : 4.0 / 22);
    const struct {
        double x, centre;
        int refineLeft, refineRight;
        double expected;
    } cases[] = {
        {0.5, 0.5, 0, 0, 5},      // inside the window
        {0.2, 0.5, 0, 0, 1},      // outside
        {0.97, 0.02, 0, 0, 5},    // the window centred near 0 reappears near 1
        {0.03, 0.98, 0, 0, 5},    // and one centred near 1 near 0
        {0.5, 0.02, 0, 0, 1},
        {0.05, 0.5, 1, 0, fineLeft},
        {0.95, 0.5, 0, 1, 5},
    };
    for (const auto& c : cases) {
        grid.refineLeft = c.refineLeft;
        grid.refineRight = c.refineRight;
        EXPECT_NEAR(density(grid, c.x, c.centre), c.expected, 1e-6) << "x " << c.x << " centre " << c.centre;
    }
}

class GridFill : public ScratchDirectory {};

// Uniform density, basePts 101: 100 points of spacing 0.01 that sum to 0.99 before the correction.
TEST_F(GridFill, UniformGridCorrectionAndEndPoints)
{
    gridTag grid = settings(101, 1);
    grid.nPts = 100;
    std::string console;
    const std::vector<double> x = generate(grid, 0.5, &console);
    EXPECT_NE(console.find("sum before correction:    9.900000e-01\n"), std::string::npos) << console;
    EXPECT_NE(console.find("err before correction:    1.000000e-02\n"), std::string::npos) << console;
    EXPECT_EQ(x.front(), 0.0);
    EXPECT_EQ(x.back(), 1.0);
    if (kEvenCorrection) {
        // every spacing grows by 0.01/100, leaving an error of 1e-4 before the last point is set
        EXPECT_NE(console.find("err after correction:    1.000000e-04\n"), std::string::npos) << console;
        for (size_t i = 1; i + 1 < x.size(); ++i) EXPECT_NEAR(x[i] - x[i - 1], 0.0101, 1e-12) << i;
    } else {
        EXPECT_NE(console.find("sum after correction:   1.000000e+00\n"), std::string::npos) << console;
        for (size_t i = 0; i <= 50; ++i) EXPECT_NEAR(x[i], 0.01 * i, 1e-12) << i;
        for (size_t i = 51; i < x.size(); ++i) EXPECT_NEAR(x[i] - x[i - 1], 0.01 + 0.01 / 49, 1e-12) << i;
    }
}

TEST_F(GridFill, SpacingsGoThroughScratchFile)
{
    gridTag grid = settings(11, 1);
    grid.nPts = 11;
    generate(grid, 0.5);
    FILE* scratch = fopen("tmp.dat", "r");
    ASSERT_NE(scratch, nullptr);
    char line[200];
    int lines = 0;
    while (fgets(line, sizeof line, scratch)) {
        EXPECT_STREQ(line, "1.000000000000000e-01\n");
        ++lines;
    }
    fclose(scratch);
    EXPECT_EQ(lines, 11);
}

// For every centre, including ones whose fine region wraps around: exact ends, increasing points,
// fine spacing (base step / R) inside the window and coarse spacing away from it.
TEST_F(GridFill, FineRegionFollowsCentreAndWraps)
{
    gridTag grid = settings(101, 5);
    grid.nPts = pointCount(grid);
    const struct {
        double centre, fineAt, coarseAt;
    } cases[] = {{0.5, 0.5, 0.2}, {0.3, 0.3, 0.7}, {0.02, 0.97, 0.5}, {0.98, 0.03, 0.5}, {0.0, 0.05, 0.5}};
    for (const auto& c : cases) {
        const std::vector<double> x = generate(grid, c.centre);
        ASSERT_EQ(x.front(), 0.0) << c.centre;
        ASSERT_EQ(x.back(), 1.0) << c.centre;
        for (size_t i = 1; i < x.size(); ++i) ASSERT_GT(x[i], x[i - 1]) << "centre " << c.centre << " point " << i;
        auto spacingAt = [&x](double where) {
            size_t i = 1;
            while (x[i] < where) ++i;
            return x[i] - x[i - 1];
        };
        EXPECT_NEAR(spacingAt(c.fineAt), 0.01 / 5, 0.0002) << c.centre;
        EXPECT_NEAR(spacingAt(c.coarseAt), 0.01, 0.0005) << c.centre;
    }
}

TEST_F(GridFill, RefinedEndsShrinkSpacing)
{
    const double leftDensity = kLeftEndFactor == 10 ? 1 + 5.5 * (5 - 1) : 5;
    const struct {
        int refineLeft, refineRight;
        double firstSpacing, lastSpacing;
    } cases[] = {{1, 0, 0.01 / leftDensity, 0.01}, {0, 1, 0.01, 0.01 / 5}, {1, 1, 0.01 / leftDensity, 0.01 / 5}};
    for (const auto& c : cases) {
        gridTag grid = settings(101, 5);
        grid.refineLeft = c.refineLeft;
        grid.refineRight = c.refineRight;
        grid.nPts = pointCount(grid);
        const std::vector<double> x = generate(grid, 0.5);
        EXPECT_NEAR(x[1] - x[0], c.firstSpacing, 0.05 * c.firstSpacing) << c.refineLeft << c.refineRight;
        const size_t n = x.size();
        EXPECT_NEAR(x[n - 2] - x[n - 3], c.lastSpacing, 0.05 * c.lastSpacing) << c.refineLeft << c.refineRight;
    }
}

TEST_F(GridFill, RefusesTooFewPointsAndUnwritableScratchFile)
{
    gridTag grid = settings(11, 1);
    double x[2] = {-1, -1};
    const double centre = 0.5;
    const size_t counts[] = {0, 1};
    for (size_t n : counts) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(fillGrid(&grid.basePts, &n, &grid.gridDensitySlope, &centre, &grid.fineGridHalfWidth,
                           &grid.gridRefinement, &grid.leftRefineFactor, &grid.rightRefineFactor, &grid.refineLeft,
                           &grid.refineRight, x), -1);
        EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    }
    ASSERT_EQ(mkdir("tmp.dat", 0755), 0);  // a directory cannot be opened as the scratch file
    const size_t n = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(fillGrid(&grid.basePts, &n, &grid.gridDensitySlope, &centre, &grid.fineGridHalfWidth,
                       &grid.gridRefinement, &grid.leftRefineFactor, &grid.rightRefineFactor, &grid.refineLeft,
                       &grid.refineRight, x), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("tmp.dat"), std::string::npos);
    EXPECT_EQ(x[0], -1) << "the output is untouched on failure";
}

class GridLifecycle : public ScratchDirectory {};

TEST_F(GridLifecycle, InitializeRegridAndStore)
{
    gridTag grid = settings(101, 5);
    testing::internal::CaptureStdout();
    ASSERT_EQ(initializeGrid(&grid), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "nPts: " + std::to_string(grid.nPts) + "\n");
    EXPECT_EQ(grid.leastMove, grid.fineGridHalfWidth);
    for (size_t i = 0; i < grid.nPts; ++i) ASSERT_EQ(grid.x[i] + grid.xOld[i], 0.0);

    const size_t nPts = grid.nPts;
    for (double centre : {0.5, 0.1, 0.9}) {
        grid.xOld[1] = 0.123;
        testing::internal::CaptureStdout();
        ASSERT_EQ(reGrid(&grid, centre), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("before regrid: " + std::to_string(nPts) + "\n", 0), 0u);
        EXPECT_EQ(grid.nPts, nPts);
        EXPECT_EQ(grid.position, 0.5) << "regrid does not move the stored centre";
        EXPECT_EQ(grid.xOld[1], 0.123) << "regrid leaves xOld";
        EXPECT_EQ(grid.x[nPts - 1], 1.0);
    }
    storeGrid(grid.x, grid.xOld, grid.nPts);
    for (size_t i = 0; i < grid.nPts; ++i) ASSERT_EQ(grid.xOld[i], grid.x[i]);

    // A failing regrid keeps the current grid.
    const double before = grid.x[1];
    ASSERT_EQ(remove("tmp.dat"), 0);
    ASSERT_EQ(mkdir("tmp.dat", 0755), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(reGrid(&grid, 0.3), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(grid.x[1], before);
    delete[] grid.x;
    delete[] grid.xOld;
}

// Settings for which the point count would never end are refused, naming the key.
TEST(GridSettings, RefusesSettingsWithoutFiniteCount)
{
    const struct {
        const char* key;
        void (*spoil)(gridTag&);
    } cases[] = {
        {"basePts", [](gridTag& g) { g.basePts = 1; }},
        {"basePts", [](gridTag& g) { g.basePts = static_cast<size_t>(-5L); }},
        {"gridDensitySlope", [](gridTag& g) { g.gridDensitySlope = -200; }},
        {"fineGridHalfWidth", [](gridTag& g) { g.fineGridHalfWidth = -0.1; }},
        {"gridRefinement", [](gridTag& g) { g.gridRefinement = 0.5; }},
        {"gridRefinement", [](gridTag& g) { g.gridRefinement = NAN; }},
        {"leftRefineFactor", [](gridTag& g) { g.leftRefineFactor = INFINITY; }},
        {"position", [](gridTag& g) { g.position = NAN; }},
    };
    for (const auto& c : cases) {
        gridTag grid = settings(101, 5);
        c.spoil(grid);
        testing::internal::CaptureStdout();
        EXPECT_EQ(initializeGrid(&grid), -1) << c.key;
        const std::string message = testing::internal::GetCapturedStdout();
        EXPECT_NE(message.find(c.key), std::string::npos) << message;
        EXPECT_EQ(grid.x, nullptr) << c.key;
    }
}

TEST(GridSettings, ReadsNineKeysAndStopsAtFirstMissing)
{
    const std::string keys = "basePts=101\ngridDensitySlope=30\nfineGridHalfWidth=0.2\ngridRefinement=4\n"
                             "leftRefineFactor=3\nrightRefineFactor=5\nrefineLeft=1\nrefineRight=0\n";
    FILE* input = tmpfile();
    fputs((keys + "position=0.25\n").c_str(), input);
    rewind(input);
    gridTag grid{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(getGridSettings(input, &grid), 0);
    testing::internal::GetCapturedStdout();
    fclose(input);
    EXPECT_EQ(grid.basePts, 101u);
    EXPECT_EQ(grid.gridDensitySlope, 30);
    EXPECT_EQ(grid.fineGridHalfWidth, 0.2);
    EXPECT_EQ(grid.gridRefinement, 4);
    EXPECT_EQ(grid.leftRefineFactor, 3);
    EXPECT_EQ(grid.rightRefineFactor, 5);
    EXPECT_EQ(grid.refineLeft, 1);
    EXPECT_EQ(grid.refineRight, 0);
    EXPECT_EQ(grid.position, 0.25);

    input = tmpfile();
    fputs(("gridDensitySlope=30\n" + keys.substr(keys.find('\n') + 1) + "position=0.25\n").c_str(), input);
    rewind(input);
    gridTag partial{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(getGridSettings(input, &partial), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "basePts is missing: it must be an integer from 2 to 10000\n")
        << "the missing basePts is named and nothing is read after it";
    fclose(input);
    EXPECT_EQ(partial.gridDensitySlope, 0);
}

} // namespace
