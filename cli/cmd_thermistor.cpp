// kt7200 thermistor types | curve | check | table | fit: the sensor conversion math, offline
// or (table) with the controller's calibration flags and line in force; read | write |
// calibrate (thermistor_device_commands.cpp) with the controller.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "thermistor_cli.h"

#include "common/json_text.h"
#include "common/number_format.h"
#include "common/typed_number.h"
#include "thermistor/thermistor_page_model.h"
#include "thermistor/thermistor_table_model.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>

namespace kt::cli {
namespace {

using namespace kt::thermistor;

// Works from the built-in tables alone and opens no controller. The index printed first is the
// TYPE that the other thermistor commands take.
int Types(CliContext& context) {
    const ThermistorTables tables;
    const auto names = ThermistorTypeNames(tables.ThermistorModels);
    for (int type = 0; type < kTypeCount; ++type) {
        // Platinum types are tested first, then the user-defined one; whatever is left counts as
        // Steinhart-Hart.
        const char* function = IsPlatinumType(type)       ? "polynomial"
                               : type == kUserDefinedType ? "user"
                                                          : "steinhart-hart";
        // Types 0 and 1 get 1000 ohms, 2 and 3 get 100, and a catalogue type takes its own figure
        // from the table below. A type with none of these keeps 0, which the text output shows as
        // "-" and the JSON output as 0.
        long nominal = type < 2 ? 1000 : type < 4 ? 100 : 0;
        // The table starts at the first catalogue type, so the index is shifted by it; the test
        // keeps other types from indexing outside the table.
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

// Prints one line for each point of the curve that the page model holds after ShowType, so the
// number of points and their spacing are decided there and not here.
int Curve(CliContext& context, const std::vector<std::string>& args) {
    ThermistorOptions options;
    int exitCode = kExitOk;
    // On failure ParseOptions has set exitCode, which is passed on unchanged; the braces name the
    // options this command accepts.
    if (!ParseOptions(context, args, {"--from", "--to"}, options, exitCode)) return exitCode;
    if (options.positional.size() != 1) return context.usageError("curve needs one TYPE");
    const auto type = ParseType(options.positional[0]);
    if (!type) return context.usageError("TYPE is an index 0 to 10 (see thermistor types)");
    const double from = options.get("--from").value_or(203);
    const double to = options.get("--to").value_or(403);
    // The defaults count in this test: --from 300 alone gives 300 to 403 K, but --from 410 alone
    // is refused because --to is still 403. Written as a negation, it also refuses a NaN.
    if (!(from > 0 && to > from)) return context.usageError("need 0 < --from < --to");
    // The page gets a null device because the conversion is done offline. ShowType has to run
    // before the curve is read from the view.
    ThermistorPageModel page(nullptr);
    ShowType(page, *type, from, to);
    for (const CurvePoint& p : page.view.curve) {
        if (context.options().json)
            context.out() << "{\"resistance_ohm\":" << JsonNumber(float(p.resistanceOhm))
                          << ",\"temperature_k\":" << JsonNumber(float(p.temperatureK)) << "}\n";
        else
            context.out() << common::FormatFixed(p.resistanceOhm, 2) << "\t"
                          << common::FormatFixed(p.temperatureK, 4) << "\n";
    }
    return kExitOk;
}

// Converts one way or the other, depending on which of --r and --t is given, and reports both
// values of the pair.
int Check(CliContext& context, const std::vector<std::string>& args) {
    ThermistorOptions options;
    int exitCode = kExitOk;
    if (!ParseOptions(context, args, {"--r", "--t"}, options, exitCode)) return exitCode;
    if (options.positional.size() != 1) return context.usageError("check needs one TYPE");
    const auto type = ParseType(options.positional[0]);
    if (!type) return context.usageError("TYPE is an index 0 to 10 (see thermistor types)");
    const auto r = options.get("--r"), t = options.get("--t");
    // Equal truth values mean that both options or neither were given. The one that is given must
    // be above 0, which frees 0 to stand for the missing one in the CheckValues call.
    if (bool(r) == bool(t) || (r && *r <= 0) || (t && *t <= 0))
        return context.usageError("check needs either --r OHMS or --t KELVIN, above 0");
    ThermistorPageModel page(nullptr);
    // Selects the type before CheckValues is called on the same page; the range is the default one
    // of curve.
    ShowType(page, *type, 203, 403);
    const auto result = page.CheckValues(t.value_or(0), r.value_or(0));
    if (!result) return kExitFailed;
    // A conversion taken far outside its sensor's range gives numbers, not temperatures.
    const bool inRange = result->temperature > kLowestRangeK &&
                         result->temperature <= kHighestRangeK && result->resistanceOhm > 0 &&
                         std::isfinite(result->resistanceOhm);
    // Both texts are made before the range test because the error message needs one of them and
    // the plain output needs both.
    const std::string temperature = common::FormatFixed(result->temperature, 2);
    const std::string resistance = common::FormatFixed(result->resistanceOhm, 0);
    // The lower temperature bound is excluded and the upper one included, as the message says. A
    // NaN temperature fails the comparisons and lands here too. The message names the quantity the
    // user gave: ohms with --r, kelvin with --t.
    if (!inRange) {
        context.err() << "kt7200: " << (r ? resistance + " ohms" : temperature + " K")
                      << " is outside the range of this sensor type (above " << kLowestRangeK
                      << " K, up to " << kHighestRangeK << " K, resistance above 0 ohms)\n";
        return kExitFailed;
    }
    if (context.options().json)
        context.out() << "{\"type\":" << *type
                      << ",\"temperature_k\":" << JsonNumber(float(result->temperature))
                      << ",\"resistance_ohm\":" << JsonNumber(float(result->resistanceOhm))
                      << "}\n";
    else
        context.out() << "at a temperature of " << temperature << " kelvin the resistance is "
                      << resistance << " ohms\n";
    return kExitOk;
}

// Shows the table for one type and channel. With a port the validity flags and the range come from
// the controller; without one the flags are made up here, and both ways meet in model.Show.
int Table(CliContext& context, const std::vector<std::string>& args) {
    ThermistorOptions options;
    int exitCode = kExitOk;
    if (!ParseOptions(context, args, {"--channel"}, options, exitCode)) return exitCode;
    if (options.positional.size() != 1) return context.usageError("table needs one TYPE");
    const auto type = ParseType(options.positional[0]);
    if (!type) return context.usageError("TYPE is an index 0 to 10 (see thermistor types)");
    const auto channel = options.get("--channel");
    // The option is a number that may have a fraction, so it is compared with 1 and 2 exactly; 1.5
    // is refused here and the cast below loses nothing.
    if (!channel || (*channel != 1 && *channel != 2))
        return context.usageError("table needs --channel 1 or 2");

    ThermistorPageModel page(nullptr);
    ShowType(page, *type, 203, 403);
    ThermistorTableModel model;
    // The model counts channels from 0: --channel 2 becomes 1, which also selects the flags from
    // 16 on in the offline case.
    model.channel = static_cast<int>(*channel) - 1;
    model.typeIndex = *type;
    std::optional<TableValidity> validity;
    if (!context.options().port.empty()) {
        const auto device = OpenThermistorDevice(context);
        if (!device) return kExitFailed;
        // Fills the model from the device, so it must come before model.Show builds on it.
        ReadRangeInForce(*device, model);
        validity = device->ReadTableValidity();
        // Without the flags the command stops and does not fall back to the offline assumption,
        // which would show limits the controller has not confirmed.
        if (!validity) {
            context.err() << "kt7200: the controller's thermistor table block could not be read\n";
            return kExitFailed;
        }
    } else {
        // Offline every line counts as calibrated, so every limit shows.
        validity.emplace();
        // All flags are set first and two of the channel's are then cleared: 0 and 8 for channel
        // 1, 16 and 24 for channel 2. In the reverse order the fill would undo the clearing.
        validity->fill(true);
        (*validity)[16 * model.channel] = (*validity)[16 * model.channel + 8] = false;
    }
    model.Show(validity, page.tables, 0);

    // kNoTemperature marks a limit that does not show; the column is left blank but its tab is
    // still written, so the later columns stay in place.
    auto limit = [](float t) {
        return t == kNoTemperature ? std::string() : common::FormatFixed(t, 2);
    };
    std::ostream& out = context.out();
    if (context.options().json) {
        // A limit that does not show is null: the line has none to give.
        const auto limitJson = [](float t) {
            return t == kNoTemperature ? std::string("null") : JsonNumber(t);
        };
        for (const TableRow& row : model.rows()) {
            // Rows without a 1Dh code are left out, here and in the text output below, so both
            // list the same lines.
            if (row.CMD1D.empty()) continue;
            // One check value feeds two keys: 1 gives marked and valid, 2 gives unmarked and not
            // valid, anything else unmarked and valid.
            out << "{\"line\":" << row.NN << ",\"marked\":" << JsonBool(row.check == 1)
                << ",\"valid\":" << JsonBool(row.check != 2) << ",\"resistance_ohm\":" << row.R
                << ",\"current\":" << row.I << ",\"pga\":" << row.PGA
                << ",\"code_33h\":" << row.CMD33 << ",\"code_19h\":" << row.CMD19
                << ",\"code_1dh\":" << common::JsonString(row.CMD1D)
                << ",\"min_k\":" << limitJson(row.MIN_T) << ",\"max_k\":" << limitJson(row.MAX_T)
                << "}\n";
        }
        return kExitOk;
    }
    out << model.caption() << "\nNN\tmark\tR\tI\tPGA\t33h\t19h\t1Dh\tMin\tMax\n";
    for (const TableRow& row : model.rows()) {
        if (row.CMD1D.empty()) continue;
        // The same check value as in the JSON output: "*" for a marked line, "x" for one that is
        // not valid, blank otherwise.
        const char* mark = row.check == 1 ? "*" : row.check == 2 ? "x" : "";
        out << row.NN << "\t" << mark << "\t" << row.R << "\t" << row.I << "\t" << row.PGA << "\t"
            << row.CMD33 << "\t" << row.CMD19 << "\t" << row.CMD1D << "\t" << limit(row.MIN_T)
            << "\t" << limit(row.MAX_T) << "\n";
    }
    return kExitOk;
}

// Solves for the three coefficients from three temperature and resistance pairs, in kelvin and
// ohms, without a controller.
int Fit(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 6) return context.usageError("fit needs T1 R1 T2 R2 T3 R3");
    const char* names[] = {"T1", "R1", "T2", "R2", "T3", "R3"};
    std::array<double, 6> v{};
    for (std::size_t i = 0; i < 6; ++i) {
        // names[i] goes along with the text so that an error can say which of the six values is
        // wrong; the first bad one ends the command.
        const common::TypedValue typed = common::ReadTypedNumber(names[i], args[i]);
        if (!typed.value) return context.usageError(typed.error);
        if (*typed.value <= 0) return context.usageError(std::string(names[i]) + ": not above 0");
        v[i] = *typed.value;
    }
    // The arguments come in pairs but the solver takes temperatures and resistances apart: 298
    // 10000 323 3600 348 1500 becomes {298, 323, 348} and {10000, 3600, 1500}.
    const ShCoefficients fit = SolveSteinhartHart({v[0], v[2], v[4]}, {v[1], v[3], v[5]});
    // Points that determine no curve are recognised by a coefficient that is infinite or NaN. This
    // must precede the output, as JSON has no number for either.
    if (!std::isfinite(fit.A) || !std::isfinite(fit.B) || !std::isfinite(fit.C)) {
        context.err() << "kt7200: the three points give no equation (two points coincide)\n";
        return kExitFailed;
    }
    if (context.options().json) {
        context.out() << "{\"a\":" << JsonNumber(fit.A) << ",\"b\":" << JsonNumber(fit.B)
                      << ",\"c\":" << JsonNumber(fit.C) << "}\n";
        return kExitOk;
    }
    context.out() << "A = " << common::FormatScientific(fit.A)
                  << "\nB = " << common::FormatScientific(fit.B)
                  << "\nC = " << common::FormatScientific(fit.C) << "\n";
    return kExitOk;
}

// Picks the subcommand by the first word and hands it the rest, so each one parses its own options
// and sees its arguments counted from 0.
int RunThermistor(CliContext& context, const std::vector<std::string>& args) {
    if (args.empty())
        return context.usageError(
            "thermistor needs types, curve, check, table, fit, read, write or calibrate");
    const std::string& what = args.front();
    // begin() + 1 is valid because an empty list has already been turned away.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (what == "types" && rest.empty()) return Types(context);
    if (what == "curve") return Curve(context, rest);
    if (what == "check") return Check(context, rest);
    if (what == "table") return Table(context, rest);
    if (what == "fit") return Fit(context, rest);
    if (what == "read") return ThermistorRead(context, rest);
    if (what == "write") return ThermistorWrite(context, rest);
    if (what == "calibrate") return ThermistorCalibrate(context, rest);
    return context.usageError("unknown thermistor command " + what);
}

// One option list serves all subcommands, so each help text starts with the subcommand it belongs
// to. --yes and --manual have an empty value name because they are plain switches.
const CliCommandRegistration registration{
    {"thermistor",
     "thermistor types | curve TYPE [--from K --to K] | check TYPE (--r OHMS | --t KELVIN) | "
     "table TYPE --channel CH | fit T1 R1 T2 R2 T3 R3 | read CH | write CH TYPE [A0..A5 | "
     "--t1 K --r1 OHMS --t2 K --r2 OHMS --t3 K --r3 OHMS] | calibrate CH [--type TYPE] [--yes "
     "[--manual --reference OHMS --check OHMS]]  sensor conversion math and setup",
     RunThermistor,
     {{"--from", "K", "curve, calibrate: lowest temperature"},
      {"--to", "K", "curve, calibrate: highest temperature"},
      {"--r", "OHMS", "check: the temperature at this resistance"},
      {"--t", "KELVIN", "check: the resistance at this temperature"},
      {"--channel", "CH", "table: the channel"},
      {"--t1", "K", "write: first point"},
      {"--r1", "OHMS", "write: first point"},
      {"--t2", "K", "write: second point"},
      {"--r2", "OHMS", "write: second point"},
      {"--t3", "K", "write: third point"},
      {"--r3", "OHMS", "write: third point"},
      {"--type", "TYPE", "calibrate: the sensor type"},
      {"--reference", "OHMS", "calibrate: the reference resistor"},
      {"--check", "OHMS", "calibrate: the check resistor"},
      {"--yes", "", "calibrate: without questions"},
      {"--manual", "", "calibrate: keep the manual settings"}}}};

} // namespace
} // namespace kt::cli
