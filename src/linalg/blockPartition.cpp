/*
 * Caps the number of parts by the rows available, then spaces the separator rows by elimination
 * cost.
 */
#include "linalg/blockPartition.h"

#include <algorithm>
#include <cmath>

// The floor of 2 holds even for one row, which leaves both parts empty.
int partsFor(int blocks, int wanted) { return std::max(2, std::min(wanted, (blocks + 1) / 2)); }

void partitionRows(int blocks, int parts, double outerWeight, int* separators)
{
    separators[0] = -1;
    separators[parts] = blocks;
    if (parts == 2) {
        separators[1] = blocks / 2;
        return;
    }
    // 100 blocks, 4 parts, weight 2.5: 97 rows, interior 14, outer 69, separators 34, 49, 64.
    const int rows = blocks - (parts - 1), interiorParts = parts - 2;
    const int interior = std::max(1, static_cast<int>(std::lround(rows / (2 * outerWeight + interiorParts))));
    const int outer = rows - interiorParts * interior, top = std::max(1, outer / 2);
    separators[1] = top;
    for (int p = 2; p < parts; p++) separators[p] = separators[p - 1] + interior + 1;
}
