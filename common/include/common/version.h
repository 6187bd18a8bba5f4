#pragma once
// The project's version and the git revision it was built from, e.g. "0.9.0 (56b84e2)".
const char* solverVersion();
