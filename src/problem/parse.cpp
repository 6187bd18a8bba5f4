/*
 * Looks up `key=value` lines in an input stream, converts them to typed fields and refuses what
 * breaks a key's limits. A table row goes from readKeys through readKey and lookUp, which finds
 * the line, stores the converted value and echoes it; the range and consistency checks then read
 * the field back. Lookups scan from the current position and rewind afterwards, so keys may stand
 * in any order in the input and the first match counts. The stream must therefore be at its start
 * when a reader is called. The remaining functions warn about misspelt or repeated keys and print
 * the key list from the same rows.
 */
#include "problem/parse.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "common/messages.h"

namespace {

// Scan from the current position for the first non-comment line whose key is exactly key.
// Returns the offset of the text after its first '=' in line, or npos after rewinding at the
// end of the file.
size_t findValue(FILE* input, const char* key, std::string& line)
{
    const size_t keyLength = strlen(key);
    while (readLine(input, line)) {
        if (!line.empty() && line[0] == '#') continue;
        const size_t equals = line.find('=');
        // The '=' must follow the key directly: in `Rd =1` it is at offset 3, not 2, so the line
        // does not match `Rd`. Comparing the position first also keeps a longer key with the same
        // beginning from matching.
        if (equals == keyLength && line.compare(0, keyLength, key) == 0) return equals + 1;
    }
    rewind(input);
    return std::string::npos;
}

// The key of a line, or false for a comment or a line without '='.
bool keyOf(const std::string& line, std::string* key)
{
    const size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) return false;
    *key = line.substr(0, equals);
    return true;
}

// One "name:number" component in [begin, end): the name is kept as written, blanks included;
// the number is the whole rest, blanks and the line end around it allowed.
bool splitComponent(const char* begin, const char* end, char name[10], double* number)
{
    const char* colon = static_cast<const char*>(memchr(begin, ':', end - begin));
    // Nine characters and the closing zero fill name[10].
    if (!colon || colon - begin > 9) return false;
    char* numberEnd = nullptr;
    *number = strtod(colon + 1, &numberEnd);
    // strtod does not know about end and might read on into the next component, so a number that
    // finishes past it is refused.
    if (numberEnd == colon + 1 || numberEnd > end) return false;
    while (numberEnd < end && strchr(" \t\r\n", *numberEnd)) ++numberEnd;
    if (numberEnd != end) return false;
    memcpy(name, begin, colon - begin);
    name[colon - begin] = '\0';
    return true;
}

bool onlyBlanksFrom(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    return *text == '\0';
}

// The leading blanks are skipped by the conversions themselves; an empty value is no number.
bool wholeInteger(const char* value, bool sizeType, long long* result)
{
    const char* start = value + strspn(value, " \t");
    // Refused on the text, before the result is cast to unsigned long, where a negative number
    // would turn into a huge one.
    if (sizeType && *start == '-') return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would look
    // like a failed conversion.
    errno = 0;
    *result = strtoll(start, &end, 10);
    return end != start && errno == 0 && onlyBlanksFrom(end);
}

// The value text without its line end, for messages.
std::string shown(const std::string& value)
{
    // Going through c_str() cuts the text at a byte 0. A '\r' can still be there, since readLine
    // drops only the '\n'.
    std::string text(value.c_str());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string numberText(double value)
{
    char text[32];
    // Fifteen significant digits keep 0.1 as `0.1` rather than showing its binary rounding, and
    // fit the buffer with sign and exponent.
    snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// "an integer from 1 to 15", "0 or 1", "a number greater than 0" ...
std::string describe(keyKind kind, const limitsTag& limits, double ceiling)
{
    // An int also stays within its type.
    const double most = std::fmin(std::fmin(limits.most, ceiling), kind == intKey ? INT_MAX : HUGE_VAL);
    const bool bounded = std::isfinite(most);
    const std::string least = numberText(limits.least), upper = numberText(most);
    if (kind != doubleKey) {
        const double typeLeast = kind == intKey ? INT_MIN : 0.0;
        // An excluded lower bound becomes the next integer: above 0 with a ceiling of 8 reads "an
        // integer from 1 to 8". A bound below the type's own range is raised to it.
        const double lowest = std::fmax(limits.aboveLeast ? limits.least + 1 : limits.least, typeLeast);
        if (bounded && most == lowest + 1) return numberText(lowest) + " or " + upper;
        if (bounded) return "an integer from " + numberText(lowest) + " to " + upper;
        return "an integer of at least " + numberText(lowest);
    }
    // A ceiling is itself allowed, so "less than" is right only when the limits' own upper bound
    // is the one printed.
    const bool belowMost = limits.belowMost && most == limits.most;
    const std::string to = belowMost ? "less than " : "at most ";
    if (!std::isfinite(limits.least)) return bounded ? "a number " + to + upper : "a finite number";
    const std::string from = limits.aboveLeast ? "greater than " : "of at least ";
    if (!bounded) return "a number " + from + least;
    if (limits.aboveLeast || belowMost) return "a number " + from + least + " and " + to + upper;
    return "a number from " + least + " to " + upper;
}

// Both bounds are allowed values unless their flag excludes them. The row's ceiling is not looked
// at here; readKey tests it separately.
bool withinLimits(double value, const limitsTag& limits)
{
    const bool aboveLeast = limits.aboveLeast ? value > limits.least : value >= limits.least;
    return aboveLeast && (limits.belowMost ? value < limits.most : value <= limits.most);
}

// The cast trusts the row: kind must match the real type of the field. A failed conversion leaves
// the field as it was.
bool store(const char* value, const keyTag& key)
{
    switch (key.kind) {
    case intKey: return convertValue(value, static_cast<int*>(key.field));
    case sizeKey: return convertValue(value, static_cast<unsigned long*>(key.field));
    case doubleKey: return convertValue(value, static_cast<double*>(key.field));
    }
    return false;
}

// Prints from the field, not from the text, so the log shows what was stored: `1e-4` appears as
// 1.000000e-04.
void echo(const keyTag& key)
{
    printf("%30s: ", key.name);
    switch (key.kind) {
    case intKey: printf("%d\n", *static_cast<const int*>(key.field)); break;
    case sizeKey: printf("%lu\n", *static_cast<const unsigned long*>(key.field)); break;
    case doubleKey: printf("%15.6e\n", *static_cast<const double*>(key.field)); break;
    }
}

// The generated line naming the key, the text found and what is allowed.
void refuse(const keyTag& key, const std::string& text)
{
    reportError("%s: \"%s\" is not %s\n", key.name, text.c_str(), describe(key.kind, key.limits, key.ceiling).c_str());
}

void printMessage(const keyTag& key, const std::string& text)
{
    if (key.message[0] != '\0')
        reportError("%s", key.message);
    else
        refuse(key, text);
}

// Finds and converts the key's value: 0 with the echo printed, -1 when absent, -2 after the
// line naming text that is no number of the key's kind. text receives the value as written.
int lookUp(FILE* input, const keyTag& key, std::string* text = nullptr)
{
    std::string line;
    const size_t at = findValue(input, key.name, line);
    if (at == std::string::npos) return -1;
    // The next key may stand on an earlier line, so its search has to begin at the top again.
    rewind(input);
    const std::string value = line.substr(at);
    if (text) *text = shown(value);
    // A byte 0 would end the conversion early and hide what follows it.
    if (value.find('\0') != std::string::npos || !store(value.c_str(), key)) {
        refuse(key, shown(value));
        return -2;
    }
    // Comes before the range checks of readKey, so a value that is out of range is echoed first
    // and refused after.
    echo(key);
    return 0;
}

// An absent key that is not needed keeps the value already in its field, and that default passes
// through the same checks as a value read. A refused value has already been stored, so the caller
// must not use the record after -1.
int readKey(FILE* input, const keyTag& key, const void* context)
{
    std::string text;
    const int found = lookUp(input, key, &text);
    // lookUp has already printed the reason, so nothing is added here.
    if (found == -2) return -1;
    if (found == -1 && key.needed && key.needed(context)) {
        if (key.message[0] != '\0')
            reportError("%s", key.message);
        else
            reportError("%s is missing: it must be %s\n", key.name, describe(key.kind, key.limits, key.ceiling).c_str());
        return -1;
    }
    const double v = keyValue(key);
    // Nothing was read, so a refusal quotes the default instead.
    if (found == -1) text = numberText(v);
    // Tested ahead of the limits because the row's own message may speak only of them: nThreads=64
    // on 8 processors would otherwise be told that it must be greater than 0. refuse names the
    // real range.
    if (v > key.ceiling) {
        refuse(key, text);
        return -1;
    }
    if (!withinLimits(v, key.limits) || (key.consistent && !key.consistent(v, context))) {
        printMessage(key, text);
        return -1;
    }
    return 0;
}

// Repeated keys stay in the list, in the order of their lines.
std::vector<std::string> fileKeys(FILE* input)
{
    std::vector<std::string> keys;
    std::string line, key;
    while (readLine(input, line))
        if (keyOf(line, &key)) keys.push_back(key);
    rewind(input);
    return keys;
}

// The first blank-delimited word of text; empty when it has none.
std::string firstWord(const std::string& text)
{
    const char* blanks = " \t\n\r\v\f";
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return "";
    // When the word runs to the end of the text, find_first_of gives npos; the length is then
    // larger than what is left and substr clips it.
    return text.substr(begin, text.find_first_of(blanks, begin) - begin);
}

} // namespace

bool convertValue(const char* value, int* dest)
{
    long long n = 0;
    // long long is wider than int, so 3000000000 converts without an error and has to be refused
    // by this range test.
    if (!wholeInteger(value, false, &n) || n < INT_MIN || n > INT_MAX) return false;
    *dest = static_cast<int>(n);
    return true;
}

bool convertValue(const char* value, unsigned long* dest)
{
    long long n = 0;
    if (!wholeInteger(value, true, &n)) return false;
    *dest = static_cast<unsigned long>(n);
    return true;
}

bool convertValue(const char* value, double* dest)
{
    char* end = nullptr;
    const double x = strtod(value, &end);
    // strtod accepts `inf` and `nan` and turns 1e999 into infinity; the finite test refuses all
    // three. The onlyBlanksFrom test refuses text after the number, as in `0.5x`.
    if (end == value || !onlyBlanksFrom(end) || !std::isfinite(x)) return false;
    *dest = x;
    return true;
}

bool readLine(FILE* input, std::string& line)
{
    line.clear();
    // An int, because a char could not tell EOF from a byte of value 255.
    int c;
    while ((c = getc(input)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // A last line without a '\n' still counts as a line; false means that nothing was left to
    // read.
    return c != EOF || !line.empty();
}

template <typename T>
int parseNumber(FILE* input, const char* key, T* dest)
{
    const keyKind kind = std::is_same<T, int>::value ? intKey : std::is_same<T, double>::value ? doubleKey : sizeKey;
    // These limits only word the refusal in lookUp. No range check runs on this path, so callers
    // must test the value themselves.
    const limitsTag limits = kind == doubleKey ? anyNumber : std::is_same<T, int>::value ? limitsTag{INT_MIN, INT_MAX, false}
                                                                                         : nonNegativeNumber;
    const keyTag row = {key, kind, dest, nullptr, limits, ""};
    return lookUp(input, row);
}

// Only the first word is taken and the rest of the line is ignored. A key without a word still
// returns 0 and leaves dest alone, so callers that need a value must clear dest first, as readText
// does.
int parseText(FILE* input, const char* key, std::string* dest)
{
    std::string line;
    const size_t at = findValue(input, key, line);
    if (at == std::string::npos) return -1;
    rewind(input);
    const std::string word = firstWord(line.substr(at));
    if (!word.empty()) *dest = word;
    printf("%30s: %s\n", key, dest->c_str());
    return 0;
}

// The template's body is visible only in this file, so other files can link just the types
// instantiated here.
template int parseNumber<int>(FILE*, const char*, int*);
template int parseNumber<unsigned long>(FILE*, const char*, unsigned long*);
template int parseNumber<double>(FILE*, const char*, double*);

// `C3H8:0.4,NC7H16:0.6` gives the names C3H8 and NC7H16 with 0.4 and 0.6, in the order written. An
// absent key and a malformed list both return -1, but only the list gets a message here.
int parseDrop(FILE* input, const char* key, char names[2][10], double values[2])
{
    std::string line;
    const size_t at = findValue(input, key, line);
    if (at == std::string::npos) return -1;
    rewind(input);
    const char* value = line.c_str() + at;

    const char* end = value + strlen(value);
    const char* comma = strchr(value, ',');
    // Parsed into locals so that a bad second component leaves the caller's arrays untouched.
    char parsedNames[2][10];
    double parsedValues[2];
    if (!comma || strchr(comma + 1, ',') || !splitComponent(value, comma, parsedNames[0], &parsedValues[0]) ||
        !splitComponent(comma + 1, end, parsedNames[1], &parsedValues[1])) {
        reportError("%s must list two components as name:number,name:number (names of at most 9 characters)\n", key);
        return -1;
    }
    for (int i = 0; i < 2; ++i) {
        memcpy(names[i], parsedNames[i], sizeof parsedNames[i]);
        values[i] = parsedValues[i];
    }
    printf("%10s:%10s:%.3f,%10s:%.3f\n", key, names[0], values[0], names[1], values[1]);
    return 0;
}

// printKeyRows compares a row's needed pointer with this function to print "required"; another
// function that also returns true would show as "conditional".
bool always(const void*)
{
    return true;
}

// Converting to double lets one set of limits serve the three kinds. An int converts exactly; an
// unsigned long above 2^53 may be rounded.
double keyValue(const keyTag& key)
{
    switch (key.kind) {
    case intKey: return *static_cast<const int*>(key.field);
    case sizeKey: return static_cast<double>(*static_cast<const unsigned long*>(key.field));
    case doubleKey: return *static_cast<const double*>(key.field);
    }
    return 0.0;
}

// Row order matters: needed and consistent see the context as filled so far, so a rule that
// depends on another key wants that key's row earlier. Reading stops at the first failure, with
// the earlier rows already stored.
int readKeys(FILE* input, const keyTag* keys, size_t count, const void* context)
{
    for (size_t i = 0; i < count; ++i)
        if (readKey(input, keys[i], context) != 0) return -1;
    return 0;
}

// Counts the insertions, deletions and replacements that turn a into b, keeping one row of the
// table: row[j] is the distance from the part of a consumed so far to the first j characters of b.
// For `Rg` against `Rd` the row goes 0 1 2, then 1 0 1, then 2 1 1, and the result is 1. Case
// counts as a difference.
size_t editDistance(const char* a, const char* b)
{
    const size_t n = strlen(b);
    std::vector<size_t> row(n + 1);
    for (size_t j = 0; j <= n; ++j) row[j] = j;
    for (size_t i = 1; *a; ++a, ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= n; ++j) {
            // Saved before it is overwritten, since the next column needs it as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (*a == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[n];
}

void warnUnknownKeys(FILE* input, const char* const* known, size_t count)
{
    for (const std::string& key : fileKeys(input)) {
        const char* nearest = nullptr;
        size_t best = SIZE_MAX;
        // Distance 0 is an exact match, so the search stops and no warning follows. On a tie the
        // earlier known name is suggested, however far it is from the key.
        for (size_t i = 0; i < count && best > 0; ++i) {
            const size_t d = editDistance(key.c_str(), known[i]);
            if (d < best) {
                best = d;
                nearest = known[i];
            }
        }
        if (best > 0 && nearest) printf("Warning: unknown key `%s` in the input, did you mean `%s`?\n", key.c_str(), nearest);
    }
}

void warnRepeatedKeys(FILE* input, size_t leadingLines)
{
    std::map<std::string, size_t> firstLine;
    std::string line, key;
    for (size_t n = 1; readLine(input, line); ++n) {
        if (!keyOf(line, &key)) continue;
        // emplace does not replace an existing entry, so the map keeps the first line of a key,
        // which is the one findValue will use.
        const auto [first, fresh] = firstLine.emplace(key, n);
        const size_t earlier = first->second;
        // A key given as an argument and again in input.dat is a plain override, so it passes
        // silently.
        if (fresh || (earlier <= leadingLines && n > leadingLines)) continue;
        if (n <= leadingLines)
            printf("Warning: key `%s` is given twice on the command line, as arguments %zu and %zu; the first counts\n",
                   key.c_str(), earlier, n);
        else
            printf("Warning: key `%s` is given twice in input.dat, on lines %zu and %zu; line %zu counts\n",
                   key.c_str(), earlier - leadingLines, n - leadingLines, earlier - leadingLines);
    }
    rewind(input);
}

void printKeyRow(FILE* f, const char* name, const char* type, const char* value, const char* need, const char* allowed)
{
    // An empty last column is left out, so the row does not end in padding.
    if (allowed[0] != '\0')
        fprintf(f, "  %-26s %-6s %-12s %-18s %s\n", name, type, value, need, allowed);
    else
        fprintf(f, "  %-26s %-6s %-12s %s\n", name, type, value, need);
}

// The default shown is whatever the field holds now, so the record must be given its defaults
// before this is called, as printRecordKeys does.
void printKeyRows(FILE* f, const std::vector<keyTag>& keys)
{
    for (const keyTag& key : keys) {
        std::string value;
        switch (key.kind) {
        case intKey: value = std::to_string(*static_cast<const int*>(key.field)); break;
        case sizeKey: value = std::to_string(*static_cast<const unsigned long*>(key.field)); break;
        case doubleKey: value = numberText(*static_cast<const double*>(key.field)); break;
        }
        const char* need = key.needed == always ? "required" : key.needed ? "conditional" : "optional";
        printKeyRow(f, key.name, key.kind == doubleKey ? "double" : key.kind == intKey ? "int" : "size",
                    value.c_str(), need, describe(key.kind, key.limits, key.ceiling).c_str());
    }
}
