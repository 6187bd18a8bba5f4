#pragma once
// Bounds of the point count and of the grid refinement keys: the memory of a run grows with its
// points, and the point count with basePts times the refinement.
constexpr double maxGridPoints = 10000;
constexpr double maxGridRefinement = 1000;
