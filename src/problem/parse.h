#pragma once
// Reader of the key=value input file. Every lookup scans the file from its top, uses the first
// line whose key matches exactly, echoes the value found and rewinds the file before returning.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Lines are read whole, whatever their length. Lines starting with '#' are comments; the key is
// the text before the first '=', blanks included.

// The next line without its line end; false at the end of the file.
bool readLine(FILE* input, std::string& line);

// Strict conversions: the value (blanks and the line end around it allowed) must be one number
// of the type as a whole. An integer has no fraction or exponent and fits the type (a size has no
// sign); a double is finite. On success store it in *dest and return true; otherwise leave *dest.
bool convertValue(const char* value, int* dest);
bool convertValue(const char* value, unsigned long* dest);
bool convertValue(const char* value, double* dest);

// Look up key; on success echo "key: value", store the value and return 0. Return -1 and leave
// *dest untouched when the key is absent; return -2 and leave *dest after printing
// key: "text" is not <what the type admits> when the value is no number of the type.
template <typename T>
int parseNumber(FILE* input, const char* key, T* dest);

extern template int parseNumber<int>(FILE*, const char*, int*);
extern template int parseNumber<unsigned long>(FILE*, const char*, unsigned long*);
extern template int parseNumber<double>(FILE*, const char*, double*);

// Look up a text key: its value is the first blank-delimited word, whole, echoed as
// "key: word". Returns 0, or -1 when the key is absent; a value without a word leaves *dest.
int parseText(FILE* input, const char* key, std::string* dest);

// Look up a two-component list "name1:value1,name2:value2" (names of at most 9 characters).
// Returns 0 when found and well formed, -1 when absent or malformed (with a message naming key).
int parseDrop(FILE* input, const char* key, char names[2][10], double values[2]);

// The numeric keys of a table are read in its order; each row says where the value goes, whether
// it must be present and which values it admits.
enum keyKind { intKey, sizeKey, doubleKey };

// least to most; least itself is excluded when aboveLeast is set, most when belowMost is.
struct limitsTag {
    double least, most;
    bool aboveLeast;
    bool belowMost = false;
};
constexpr limitsTag anyNumber = {-HUGE_VAL, HUGE_VAL, false};
constexpr limitsTag positiveNumber = {0.0, HUGE_VAL, true};
constexpr limitsTag nonNegativeNumber = {0.0, HUGE_VAL, false};
constexpr limitsTag flag = {0.0, 1.0, false};
constexpr limitsTag openUnitInterval = {0.0, 1.0, true, true};

struct keyTag {
    const char* name;
    keyKind kind;
    void* field;                              // int, unsigned long or double, as kind says
    bool (*needed)(const void* context);      // nullptr: optional, the default stays when absent
    limitsTag limits;                         // checked on the value in force (read or default)
    const char* message;                      // printed as it stands for a missing needed key and
                                              // for a number outside the limits; "": the line
                                              // "key: "text" is not <the limits>"
    bool (*consistent)(double value, const void* context) = nullptr; // a further check, message as above
    double ceiling = HUGE_VAL;                // above it the limits line is printed whatever message is:
                                              // a bound against exhausting time or memory
};

// Needed in every run.
bool always(const void* context);

// One line of a key list (solver --help): name, type, value, need and the values allowed (empty:
// the column is left out).
void printKeyRow(FILE* f, const char* name, const char* type, const char* value, const char* need,
                 const char* allowed);
// One line per key for a key list (solver --help): its name, type, value in force (the default
// when the table's record holds the defaults), whether it is needed, and the values allowed.
void printKeyRows(FILE* f, const std::vector<keyTag>& keys);

// Reads the keys in order, echoing each value found. The first key that is missing while needed,
// holds text that is no number of its kind, or fails its checks prints one message and ends the
// reading with -1; otherwise 0. context goes to the rows' functions.
int readKeys(FILE* input, const keyTag* keys, size_t count, const void* context);

template <size_t n>
int readKeys(FILE* input, const keyTag (&keys)[n], const void* context)
{
    return readKeys(input, keys, n, context);
}

// The value of the row's field as a double.
double keyValue(const keyTag& key);

// Prints one warning line per key of the file that is not in known (count names), naming the known
// key nearest to it by edit distance. Comment lines and lines without '=' are skipped.
void warnUnknownKeys(FILE* input, const char* const* known, size_t count);

// Prints one warning line per repeated key, naming it and the lines of both occurrences (the
// first counts). The first leadingLines lines are the command line's overrides: a key of the
// file that one of them replaces is no repetition.
void warnRepeatedKeys(FILE* input, size_t leadingLines);

// Number of single-character insertions, deletions and substitutions that turn a into b.
size_t editDistance(const char* a, const char* b);
