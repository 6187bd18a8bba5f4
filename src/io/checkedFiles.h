#pragma once
// Checked ends of buffered writes. A stream reports a failed write (full disk, lost device) only
// when its buffer goes out, at a flush or at the close; these helpers push it out and tell
// whether everything written so far reached the file.
#include <cstdio>

// Flushes f. Returns 0, or -1 after printing "Cannot write NAME: reason".
int flushOutput(FILE* f, const char* name);
// Flushes and closes f (always closed afterwards). Returns 0, or -1 after the same message.
int closeOutput(FILE* f, const char* name);
// Writes path through a temporary file beside it ("PATH.tmp"), which write fills and which
// replaces path only when it is complete and on disk: a failure leaves an earlier file as it was
// and removes the temporary one. write returns 0 or -1. Returns 0, or -1 with a message naming
// the file.
int replaceFile(const char* path, int (*write)(FILE* f, const void* what), const void* what);
