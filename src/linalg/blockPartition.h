#pragma once
// The parts of a block-tridiagonal elimination: rows split by separator rows into parts that are
// eliminated at the same time. The two outer parts are eliminated from the matrix's ends
// towards their separator and make no fill; each interior part also carries a spike (its
// coupling to the separator above, carried through its rows) and the separator's row through
// it, so a row of it costs about outerWeight rows of an outer part. The separators take the
// rest in a small block-tridiagonal system of their own.

// Separator rows of blocks rows in parts (>= 2) parts: separators[0] = -1,
// separators[parts] = blocks, and part p holds rows separators[p] + 1 .. separators[p + 1] - 1.
// Two parts: the middle row (blocks / 2) separates them. More parts need 2 parts - 1 rows and
// leave every part at least one; the interior parts get 1/outerWeight of an outer part's rows.
void partitionRows(int blocks, int parts, double outerWeight, int* separators);

// Parts a matrix of blocks rows can take (at most wanted, at least 2).
int partsFor(int blocks, int wanted);
