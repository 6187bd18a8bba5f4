#pragma once
// Reader of the key=value input file. Every lookup scans the file from its top, uses the first
// line whose key matches exactly, echoes the value found and rewinds the file before returning.
#include <cmath>
#include <cstddef>
#include <cstdio>

// Lines are read in pieces of at most bufferSize - 1 characters; a longer line continues as a
// line of its own. Lines starting with '#' are comments; the key is the text before the first
// '=', blanks included.

// Strict conversions: the value (blanks and the line end around it allowed) must be one number
// of the type as a whole. An integer has no fraction or exponent and fits the type (a size has no
// sign); a double is finite. On success store it in *dest and return true; otherwise leave *dest.
bool convertValue(const char* value, int* dest);
bool convertValue(const char* value, unsigned long* dest);
bool convertValue(const char* value, double* dest);

// Text: the first blank-delimited word, stored and echoed (the value part of the echo line);
// dest must hold at least strlen(value) + 1 characters. A value without a word leaves dest.
void getFromString(const char* value, char* dest);

// Look up key; on success echo "key: value", store the value and return 0. Return -1 and leave
// *dest untouched when the key is absent; return -2 and leave *dest after printing
// key: "text" is not <what the type admits> when the value is no number of the type.
// For T = char (text), dest holds at least bufferSize characters and -2 never happens.
template <typename T>
int parseNumber(FILE* input, const char* key, int bufferSize, T* dest);

extern template int parseNumber<int>(FILE*, const char*, int, int*);
extern template int parseNumber<unsigned long>(FILE*, const char*, int, unsigned long*);
extern template int parseNumber<double>(FILE*, const char*, int, double*);
template <>
int parseNumber<char>(FILE* input, const char* key, int bufferSize, char* dest);

// Look up a two-component list "name1:value1,name2:value2" (names of at most 9 characters).
// Returns 0 when found and well formed, -1 when absent or malformed (with a message naming key).
int parseDrop(FILE* input, const char* key, char names[2][10], double values[2], int bufferSize);

// The numeric keys of a table are read in its order; each row says where the value goes, whether
// it must be present and which values it admits.
enum keyKind { intKey, sizeKey, doubleKey };

// least to most; least itself is excluded when aboveLeast is set.
struct limitsTag {
    double least, most;
    bool aboveLeast;
};
constexpr limitsTag anyNumber = {-HUGE_VAL, HUGE_VAL, false};
constexpr limitsTag positiveNumber = {0.0, HUGE_VAL, true};
constexpr limitsTag nonNegativeNumber = {0.0, HUGE_VAL, false};
constexpr limitsTag flag = {0.0, 1.0, false};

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
void warnUnknownKeys(FILE* input, const char* const* known, size_t count, int bufferSize);

// Number of single-character insertions, deletions and substitutions that turn a into b.
size_t editDistance(const char* a, const char* b);
