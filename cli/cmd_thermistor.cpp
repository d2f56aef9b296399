// kt7200 thermistor types | curve | check | table | fit: the sensor conversion math, offline
// or (table) with the controller's calibration flags and line in force.

#include "cli_command.h"
#include "cli_context.h"
#include "flash_link.h"

#include "common/number_format.h"
#include "thermistor/controller_thermistor_device.h"
#include "thermistor/thermistor_page_model.h"
#include "thermistor/thermistor_table_model.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>

namespace kt::cli {
namespace {

using namespace kt::thermistor;

// Numbers with "." or "," as the decimal separator.
std::optional<double> ParseNumber(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseType(const std::string& text) {
    const auto value = ParseNumber(text);
    if (!value || *value != std::trunc(*value) || *value < 0 || *value >= kTypeCount)
        return std::nullopt;
    return static_cast<int>(*value);
}

// Options of the form --name VALUE after the positional arguments.
struct Options {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, double>> named;
    std::optional<double> get(const std::string& name) const {
        for (const auto& [key, value] : named)
            if (key == name) return value;
        return std::nullopt;
    }
};

bool ParseOptions(CliContext& context, const std::vector<std::string>& args,
                  const std::vector<std::string>& allowed, Options& options, int& exitCode) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) != 0) {
            options.positional.push_back(args[i]);
            continue;
        }
        bool known = false;
        for (const auto& name : allowed)
            known = known || name == args[i];
        if (!known) {
            exitCode = context.usageError("unknown option " + args[i]);
            return false;
        }
        const auto value = i + 1 < args.size() ? ParseNumber(args[i + 1]) : std::nullopt;
        if (!value) {
            exitCode = context.usageError("missing or bad number after " + args[i]);
            return false;
        }
        options.named.emplace_back(args[i], *value);
        ++i;
    }
    return true;
}

int Types(CliContext& context) {
    const ThermistorTables tables;
    const auto names = ThermistorTypeNames(tables.ThermistorModels);
    for (int type = 0; type < kTypeCount; ++type) {
        const char* function = IsPlatinumType(type)       ? "polynomial"
                               : type == kUserDefinedType ? "user"
                                                          : "steinhart-hart";
        long nominal = type < 2 ? 1000 : type < 4 ? 100 : 0;
        if (IsCatalogueType(type))
            nominal = tables.ThermistorModels[type - kFirstCatalogueType].Nominal;
        if (context.options().json)
            context.out() << "{\"index\":" << type << ",\"name\":\"" << names[type]
                          << "\",\"function\":\"" << function << "\",\"nominal_ohm\":" << nominal
                          << "}\n";
        else
            context.out() << type << "\t" << names[type] << "\t" << function << "\t"
                          << (nominal ? std::to_string(nominal) : "-") << "\n";
    }
    return kExitOk;
}

// A page showing the type over the range, the way the thermistor page builds it.
void ShowType(ThermistorPageModel& page, int type, double fromK, double toK) {
    page.rangeLimits = {static_cast<float>(fromK), static_cast<float>(toK)};
    page.lowerRange = {fromK, 0, 1000};
    page.upperRange = {toK, 0, 1000};
    page.userFunction = ThermistorPageModel::kUserSteinhartHart;
    page.SelectType(type);
}

int Curve(CliContext& context, const std::vector<std::string>& args) {
    Options options;
    int exitCode = kExitOk;
    if (!ParseOptions(context, args, {"--from", "--to"}, options, exitCode)) return exitCode;
    if (options.positional.size() != 1) return context.usageError("curve needs one TYPE");
    const auto type = ParseType(options.positional[0]);
    if (!type) return context.usageError("TYPE is an index 0 to 10 (see thermistor types)");
    const double from = options.get("--from").value_or(203);
    const double to = options.get("--to").value_or(403);
    if (!(from > 0 && to > from)) return context.usageError("need 0 < --from < --to");
    ThermistorPageModel page(nullptr);
    ShowType(page, *type, from, to);
    for (const CurvePoint& p : page.view.curve)
        context.out() << common::FormatFixed(p.resistanceOhm, 2) << "\t"
                      << common::FormatFixed(p.temperature, 4) << "\n";
    return kExitOk;
}

int Check(CliContext& context, const std::vector<std::string>& args) {
    Options options;
    int exitCode = kExitOk;
    if (!ParseOptions(context, args, {"--r", "--t"}, options, exitCode)) return exitCode;
    if (options.positional.size() != 1) return context.usageError("check needs one TYPE");
    const auto type = ParseType(options.positional[0]);
    if (!type) return context.usageError("TYPE is an index 0 to 10 (see thermistor types)");
    const auto r = options.get("--r"), t = options.get("--t");
    if (bool(r) == bool(t) || (r && *r <= 0) || (t && *t <= 0))
        return context.usageError("check needs either --r OHMS or --t KELVIN, above 0");
    ThermistorPageModel page(nullptr);
    ShowType(page, *type, 203, 403);
    const auto text = page.Check(t.value_or(0), r.value_or(0));
    if (!text) return kExitFailed;
    context.out() << *text << "\n";
    return kExitOk;
}

// The controller side of the table: its calibration flags and the line in force. The
// thermistor commands of the controller object are wired here.
std::unique_ptr<ThermistorDevice> OpenThermistorDevice(CliContext& context) {
    protocol::TKT7200Adv* device = FlashController(context);
    if (!device) return nullptr;
    return std::make_unique<TKT7200AdvThermistorDevice>(*device);
}

int Table(CliContext& context, const std::vector<std::string>& args) {
    Options options;
    int exitCode = kExitOk;
    if (!ParseOptions(context, args, {"--channel"}, options, exitCode)) return exitCode;
    if (options.positional.size() != 1) return context.usageError("table needs one TYPE");
    const auto type = ParseType(options.positional[0]);
    if (!type) return context.usageError("TYPE is an index 0 to 10 (see thermistor types)");
    const auto channel = options.get("--channel");
    if (!channel || (*channel != 1 && *channel != 2))
        return context.usageError("table needs --channel 1 or 2");

    ThermistorPageModel page(nullptr);
    ShowType(page, *type, 203, 403);
    ThermistorTableModel model;
    model.channel = static_cast<int>(*channel) - 1;
    model.typeIndex = *type;
    std::optional<TableValidity> validity;
    if (!context.options().port.empty()) {
        const auto device = OpenThermistorDevice(context);
        if (!device) return kExitFailed;
        ReadRangeInForce(*device, model);
        validity = device->ReadTableValidity();
        if (!validity) {
            context.err() << "kt7200: the controller's thermistor table block could not be read\n";
            return kExitFailed;
        }
    } else {
        // Offline every line counts as calibrated, so every limit shows.
        validity.emplace();
        validity->fill(true);
        (*validity)[16 * model.channel] = (*validity)[16 * model.channel + 8] = false;
    }
    model.Show(validity, page.tables, 0);

    auto limit = [](float t) {
        return t == kNoTemperature ? std::string() : common::FormatFixed(t, 2);
    };
    std::ostream& out = context.out();
    out << model.caption() << "\nNN\tmark\tR\tI\tPGA\t33h\t19h\t1Dh\tMin\tMax\n";
    for (const TableRow& row : model.rows()) {
        if (row.CMD1D.empty()) continue;
        const char* mark = row.check == 1 ? "*" : row.check == 2 ? "x" : "";
        out << row.NN << "\t" << mark << "\t" << row.R << "\t" << row.I << "\t" << row.PGA << "\t"
            << row.CMD33 << "\t" << row.CMD19 << "\t" << row.CMD1D << "\t" << limit(row.MIN_T)
            << "\t" << limit(row.MAX_T) << "\n";
    }
    return kExitOk;
}

int Fit(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 6) return context.usageError("fit needs T1 R1 T2 R2 T3 R3");
    std::array<double, 6> v{};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto value = ParseNumber(args[i]);
        if (!value || *value <= 0) return context.usageError("not a positive number: " + args[i]);
        v[i] = *value;
    }
    const ShCoefficients fit = SolveSteinhartHart({v[0], v[2], v[4]}, {v[1], v[3], v[5]});
    if (!std::isfinite(fit.A) || !std::isfinite(fit.B) || !std::isfinite(fit.C)) {
        context.err() << "kt7200: the three points give no equation (two points coincide)\n";
        return kExitFailed;
    }
    context.out() << "A = " << common::FormatScientific(fit.A)
                  << "\nB = " << common::FormatScientific(fit.B)
                  << "\nC = " << common::FormatScientific(fit.C) << "\n";
    return kExitOk;
}

int RunThermistor(CliContext& context, const std::vector<std::string>& args) {
    if (args.empty())
        return context.usageError("thermistor needs types, curve, check, table or fit");
    const std::string& what = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (what == "types" && rest.empty()) return Types(context);
    if (what == "curve") return Curve(context, rest);
    if (what == "check") return Check(context, rest);
    if (what == "table") return Table(context, rest);
    if (what == "fit") return Fit(context, rest);
    return context.usageError("unknown thermistor command " + what);
}

const CliCommandRegistration registration{
    {"thermistor",
     "thermistor types | curve TYPE [--from K --to K] | check TYPE (--r OHMS | --t KELVIN) | "
     "table TYPE --channel CH | fit T1 R1 T2 R2 T3 R3  sensor conversion math",
     RunThermistor}};

} // namespace
} // namespace kt::cli
