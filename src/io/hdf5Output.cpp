#include "io/hdf5Output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <hdf5.h>
#include <yaml-cpp/yaml.h>

#include "common/inputFiles.h"
#include "common/messages.h"
#include "common/version.h"
#include "grid/gridRoutines.h"
#include "io/profileOutput.h"

struct hdf5OutputTag {
    std::string path;
    hid_t file;
    hid_t profiles; // the group /profiles
    long saved;     // profiles written so far
};

namespace {

// Deflate level of every table: on the profiles of a propane droplet with AramcoMech 1.3 level 1
// keeps 2.7 % of the bytes, level 6 as much in twice the time, level 9 2.4 % in ten times.
const unsigned deflateLevel = 1;
// Chunks of at most this many values (1 MiB): a profile of a few hundred points is one chunk.
const hsize_t chunkValues = 131072;

// Closes an HDF5 object of any kind at the end of its scope.
struct handleTag {
    hid_t id;
    explicit handleTag(hid_t h) : id(h) {}
    handleTag(const handleTag&) = delete;
    handleTag& operator=(const handleTag&) = delete;
    ~handleTag()
    {
        if (id >= 0) H5Idec_ref(id);
    }
};

int refused(const hdf5OutputTag* out, const char* what)
{
    reportError("Cannot write %s: the HDF5 library refused %s!\n", out->path.c_str(), what);
    return -1;
}

hid_t textType()
{
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    return type;
}

bool writeAttribute(hid_t object, const char* name, hid_t type, hid_t space, const void* value)
{
    const handleTag attribute(H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT));
    return attribute.id >= 0 && H5Awrite(attribute.id, type, value) >= 0;
}

bool textAttribute(hid_t object, const char* name, const std::string& value)
{
    const handleTag type(textType()), space(H5Screate(H5S_SCALAR));
    const char* text = value.c_str();
    return writeAttribute(object, name, type.id, space.id, &text);
}

bool textsAttribute(hid_t object, const char* name, const std::vector<std::string>& values)
{
    std::vector<const char*> texts;
    for (const std::string& v : values) texts.push_back(v.c_str());
    const hsize_t n = texts.size();
    const handleTag type(textType()), space(H5Screate_simple(1, &n, nullptr));
    return writeAttribute(object, name, type.id, space.id, texts.data());
}

bool numberAttribute(hid_t object, const char* name, double value)
{
    const handleTag space(H5Screate(H5S_SCALAR));
    return writeAttribute(object, name, H5T_NATIVE_DOUBLE, space.id, &value);
}

bool countAttribute(hid_t object, const char* name, long long value)
{
    const handleTag space(H5Screate(H5S_SCALAR));
    return writeAttribute(object, name, H5T_NATIVE_LLONG, space.id, &value);
}

// A table of rows x (names.size()) doubles, row by row, with its column names and units.
bool writeTable(hid_t parent, const char* name, const std::vector<double>& values,
                const std::vector<std::string>& names, const std::vector<std::string>& units)
{
    const hsize_t dims[2] = {values.size() / names.size(), names.size()};
    const hsize_t chunk[2] = {std::min(dims[0], std::max<hsize_t>(1, chunkValues / dims[1])), dims[1]};
    const handleTag space(H5Screate_simple(2, dims, nullptr)), properties(H5Pcreate(H5P_DATASET_CREATE));
    if (dims[0] > 0 && (H5Pset_chunk(properties.id, 2, chunk) < 0 || H5Pset_shuffle(properties.id) < 0 ||
                        H5Pset_deflate(properties.id, deflateLevel) < 0))
        return false;
    const handleTag table(H5Dcreate2(parent, name, H5T_IEEE_F64LE, space.id, H5P_DEFAULT, properties.id, H5P_DEFAULT));
    return table.id >= 0 && (dims[0] == 0 || H5Dwrite(table.id, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                                                      values.data()) >= 0) &&
           textsAttribute(table.id, "columns", names) && textsAttribute(table.id, "units", units);
}

// What a writer of records puts on a stream, as text; empty when it fails.
std::string textOf(int (*write)(FILE* f, const void* what), const void* what)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (!f) return "";
    const bool written = write(f, what) == 0;
    fclose(f);
    std::string text = written && buffer ? std::string(buffer, size) : "";
    free(buffer);
    return text;
}

int writeHistoryText(FILE* f, const void* what)
{
    const runRecordTag* run = static_cast<const runRecordTag*>(what);
    fprintf(f, "%s\n", historyColumns(run).c_str());
    for (const historySampleTag& sample : run->history) writeHistoryRow(f, &sample, run);
    return ferror(f) ? -1 : 0;
}

// The history as history.csv has it: its header's "name[unit]" entries and its numbers.
bool writeHistory(hid_t file, const runRecordTag* run)
{
    const std::string text = textOf(writeHistoryText, run);
    const size_t headerEnd = text.find('\n');
    if (headerEnd == std::string::npos) return false;
    std::vector<std::string> names, units;
    for (size_t start = 0; start < headerEnd;) {
        size_t end = text.find(',', start);
        if (end == std::string::npos || end > headerEnd) end = headerEnd;
        const std::string entry = text.substr(start, end - start);
        const size_t bracket = entry.rfind('[');
        names.push_back(entry.substr(0, bracket));
        units.push_back(bracket == std::string::npos ? "" : entry.substr(bracket + 1, entry.size() - bracket - 2));
        start = end + 1;
    }
    std::vector<double> values;
    for (const char* p = text.c_str() + headerEnd + 1; *p;) {
        char* end = nullptr;
        values.push_back(strtod(p, &end));
        if (end == p) return false;
        p = *end ? end + 1 : end;
    }
    return values.size() % names.size() == 0 && writeTable(file, "history", values, names, units);
}

// One entry of summary.json as an attribute: counts as integers, other numbers and null as doubles
// (null: NaN), text as text, anything else as its JSON text.
bool summaryAttribute(hid_t group, const std::string& key, const YAML::Node& value)
{
    if (value.IsNull()) return numberAttribute(group, key.c_str(), NAN);
    if (!value.IsScalar()) return textAttribute(group, key.c_str(), YAML::Dump(value));
    const std::string text = value.Scalar();
    if (value.Tag() == "!") return textAttribute(group, key.c_str(), text); // quoted in the JSON
    char* end = nullptr;
    const long long count = strtoll(text.c_str(), &end, 10);
    if (*end == '\0') return countAttribute(group, key.c_str(), count);
    const double number = strtod(text.c_str(), &end);
    return *end == '\0' ? numberAttribute(group, key.c_str(), number) : textAttribute(group, key.c_str(), text);
}

bool writeSummaryGroup(hid_t file, const summaryTextTag* summary)
{
    const std::string json = textOf(writeSummary, summary);
    if (json.empty()) return false;
    const handleTag group(H5Gcreate2(file, "summary", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (group.id < 0 || !textAttribute(group.id, "json", json)) return false;
    try {
        for (const auto& entry : YAML::Load(json))
            if (!summaryAttribute(group.id, entry.first.as<std::string>(), entry.second)) return false;
    } catch (const YAML::Exception&) {
        return false;
    }
    return true;
}

} // namespace

hdf5OutputTag* openHdf5Output(const char* path, bool continuing)
{
    // HDF5 writes a file of its own layout: a device, a pipe or a folder in its place is refused
    // here (the library's failed create would also leave an allocation behind).
    if (isIrregularFile(path)) {
        reportError("Cannot write %s: it is no regular file!\n", path);
        return nullptr;
    }
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); // failures are reported here, by file name
    hdf5OutputTag* out = new hdf5OutputTag{path, -1, -1, 0};
    bool usable = false;
    H5G_info_t info;
    if (continuing && H5Fis_hdf5(path) > 0) {
        out->file = H5Fopen(path, H5F_ACC_RDWR, H5P_DEFAULT);
        if (out->file >= 0) out->profiles = H5Gopen2(out->file, "profiles", H5P_DEFAULT);
        usable = out->profiles >= 0 && H5Gget_info(out->profiles, &info) >= 0;
        if (usable) out->saved = static_cast<long>(info.nlinks);
    } else {
        out->file = H5Fcreate(path, H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        if (out->file >= 0) out->profiles = H5Gcreate2(out->file, "profiles", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        usable = out->profiles >= 0 && textAttribute(out->file, "program", "droplet-flame solver") &&
                 textAttribute(out->file, "version", solverVersion());
    }
    if (!usable) {
        reportError("Cannot write %s: the HDF5 library cannot %s it!\n", path, out->file < 0 ? "create or open" : "write");
        closeHdf5Output(out);
        return nullptr;
    }
    return out;
}

long hdf5ProfileCount(const hdf5OutputTag* out)
{
    return out->saved;
}

int keepHdf5Profiles(hdf5OutputTag* out, long count)
{
    for (; out->saved > count; out->saved--) {
        char name[32];
        snprintf(name, sizeof name, "profile_%06ld", out->saved - 1);
        if (H5Ldelete(out->profiles, name, H5P_DEFAULT) < 0) return refused(out, "to drop a later profile");
    }
    for (const char* name : {"history", "summary"})
        if (H5Lexists(out->file, name, H5P_DEFAULT) > 0 && H5Ldelete(out->file, name, H5P_DEFAULT) < 0)
            return refused(out, "to drop the records of the earlier run");
    return H5Fflush(out->file, H5F_SCOPE_GLOBAL) < 0 ? refused(out, "to keep the earlier profiles") : 0;
}

int writeHdf5Profile(hdf5OutputTag* out, double t, N_Vector* y, UserData data)
{
    std::vector<std::string> names, units;
    for (const profileColumnTag& c : profileColumns(data)) {
        names.push_back(c.name);
        units.push_back(c.unit);
    }
    const double* values = N_VGetArrayPointer(*y);
    const double* psi = data->adaptiveGrid ? data->grid->x : data->uniformGrid;
    std::vector<double> table;
    table.reserve(data->npts * names.size());
    for (size_t i = 0; i < data->npts; i++) {
        table.push_back(psi[i]);
        table.push_back(t);
        table.insert(table.end(), values + i * data->nvar, values + (i + 1) * data->nvar);
    }
    char name[32];
    snprintf(name, sizeof name, "profile_%06ld", out->saved);
    if (!writeTable(out->profiles, name, table, names, units)) return refused(out, "a profile");
    const handleTag profile(H5Dopen2(out->profiles, name, H5P_DEFAULT));
    if (profile.id < 0 || !numberAttribute(profile.id, "t", t) || H5Fflush(out->file, H5F_SCOPE_GLOBAL) < 0)
        return refused(out, "a profile");
    out->saved++;
    return 0;
}

int writeHdf5Records(hdf5OutputTag* out, const summaryTextTag* summary)
{
    if (!writeHistory(out->file, summary->run)) return refused(out, "the history");
    if (!writeSummaryGroup(out->file, summary)) return refused(out, "the summary");
    return H5Fflush(out->file, H5F_SCOPE_GLOBAL) < 0 ? refused(out, "the records") : 0;
}

int closeHdf5Output(hdf5OutputTag* out)
{
    if (!out) return 0;
    bool closed = true;
    if (out->profiles >= 0) closed = H5Gclose(out->profiles) >= 0;
    if (out->file >= 0) closed = H5Fclose(out->file) >= 0 && closed;
    const int status = closed ? 0 : refused(out, "to close it");
    delete out;
    return status;
}
