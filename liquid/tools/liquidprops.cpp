// liquidprops: prints the liquid properties of propane + n-heptane, or of
// one of the pure fluids, at (T, P) as one JSON object.
//
//   liquidprops --x PROPANE_MOLE_FRACTION --T K --P Pa
//   liquidprops --fluid Propane|n-Heptane --T K --P Pa
//
// A quantity that cannot be computed is null, with the reason under
// "errors". Bad options: a message on standard error and exit status 2.
#include "common/commandLine.h"
#include "liquid/liquid.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* kUsage = "usage: liquidprops --x PROPANE_MOLE_FRACTION --T K --P Pa\n"
                     "       liquidprops --fluid Propane|n-Heptane --T K --P Pa\n"
                     "       liquidprops --help | --version\n";
const char* kHelp = "usage: liquidprops --x PROPANE_MOLE_FRACTION --T K --P Pa\n"
                    "       liquidprops --fluid Propane|n-Heptane --T K --P Pa\n"
                    "       liquidprops --help | --version\n\n"
                    "Prints the liquid properties of propane + n-heptane at the mole fraction x, or of one\n"
                    "pure fluid, at (T, P) as one JSON object on standard output; a quantity that cannot be\n"
                    "computed is null, with the reason under \"errors\". Reads and writes no file.\n"
                    "Exit status 0, or 2 after a message for unusable options.\n";

int usageError(const std::string& message)
{
    std::fprintf(stderr, "liquidprops: %s\n%s", message.c_str(), kUsage);
    return 2;
}

bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(out);
}

std::string jsonString(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        r += c;
    }
    return r + "\"";
}

// Named results in output order; a failed one holds its error message.
struct Report {
    struct Item {
        std::string name;
        bool ok;
        double value;
        std::string error;
    };
    std::vector<Item> items;

    double add(const std::string& name, const std::function<double()>& compute)
    {
        try {
            const double v = compute();
            items.push_back({name, true, v, ""});
            return v;
        } catch (const std::exception& e) {
            items.push_back({name, false, NAN, e.what()});
            return NAN;
        }
    }
    // a - b, which must be positive.
    void addPositiveDifference(const std::string& name, double a, double b, const std::string& why)
    {
        if (std::isnan(a) || std::isnan(b))
            items.push_back({name, false, NAN, why});
        else if (!(a > b))
            items.push_back({name, false, NAN, "not positive: " + std::to_string(a - b)});
        else
            items.push_back({name, true, a - b, ""});
    }
    void print() const
    {
        std::string out = "{";
        for (const Item& it : items) {
            char num[40];
            std::snprintf(num, sizeof num, "%.17g", it.value);
            out += jsonString(it.name) + ": " + (it.ok ? std::string(num) : "null") + ", ";
        }
        out += "\"errors\": {";
        bool first = true;
        for (const Item& it : items)
            if (!it.ok) {
                out += (first ? "" : ", ") + jsonString(it.name) + ": " + jsonString(it.error);
                first = false;
            }
        std::printf("%s}}\n", out.c_str());
    }
};

void mixtureReport(double x, double T, double P)
{
    const std::vector<std::string> fluids{"Propane", "n-Heptane"};
    const std::vector<double> z{x, 1.0 - x};
    auto prop = [&](const char* out, const char* in1, double v1, const char* in2, double v2) {
        return [=] { return liquid::PropsSImulti({out}, in1, {v1}, in2, {v2}, "", fluids, z)[0][0]; };
    };
    Report r;
    r.add("rho", prop("D", "T", T, "P", P));
    r.add("cp", prop("CPMASS", "T", T, "P", P));
    const double hb = r.add("h_bubble", prop("H", "P", P, "Q", 0));
    const double hd = r.add("h_dew", prop("H", "P", P, "Q", 1));
    r.add("T_bubble", prop("T", "P", P, "Q", 0));
    r.add("T_dew", prop("T", "P", P, "Q", 1));
    r.addPositiveDifference("hv", hd, hb, "needs h_bubble and h_dew");
    r.add("P_critical", [=] { return liquid::mixtureCriticalPressure(z.data()); });
    r.add("Tsat_propane", [=] { return liquid::PropsSI("T", "P", P, "Q", 1, "Propane"); });
    // Each component's latent heat leaving this liquid at (T, P), as the droplet's surface takes it.
    double latent[2] = {NAN, NAN};
    r.add("L_propane", [&] { liquid::componentLatentHeats(T, P, z.data(), latent); return latent[0]; });
    r.add("L_heptane", [&] {
        if (std::isnan(latent[1])) throw liquid::LiquidError("needs L_propane");
        return latent[1];
    });
    r.print();
}

void fluidReport(const std::string& fluid, double T, double P)
{
    auto prop = [&](const char* out) { return [=] { return liquid::PropsSI(out, "T", T, "P", P, fluid); }; };
    Report r;
    r.add("rho", prop("D"));
    r.add("cp", prop("CPMASS"));
    r.add("h", prop("H"));
    r.add("Tsat", [=] { return liquid::PropsSI("T", "P", P, "Q", 1, fluid); });
    r.print();
}

} // namespace

int main(int argc, char** argv)
{
    bool haveX = false, haveT = false, haveP = false;
    double x = 0, T = 0, P = 0;
    std::string fluid;
    if (answerHelpOrVersion(argc, argv, "liquidprops", kHelp)) return 0;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc)
            return usageError("option " + opt + " needs a value");
        const char* value = argv[++i];
        double* target = opt == "--x" ? &x : opt == "--T" ? &T : opt == "--P" ? &P : nullptr;
        if (opt == "--fluid") {
            fluid = value;
            continue;
        }
        if (!target)
            return usageError("unknown option " + opt);
        if (!parseNumber(value, *target))
            return usageError("option " + opt + " needs a number, got '" + value + "'");
        (opt == "--x" ? haveX : opt == "--T" ? haveT : haveP) = true;
    }
    if (haveX == !fluid.empty())
        return usageError("give exactly one of --x and --fluid");
    if (!haveT || !haveP)
        return usageError("--T and --P are required");
    if (haveX && !(x >= 0.0 && x <= 1.0))
        return usageError("--x must lie between 0 and 1");
    if (!fluid.empty() && fluid != "Propane" && fluid != "n-Heptane")
        return usageError("unknown fluid '" + fluid + "' (known: Propane, n-Heptane)");
    if (haveX)
        mixtureReport(x, T, P);
    else
        fluidReport(fluid, T, P);
    return 0;
}
