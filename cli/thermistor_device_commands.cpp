// kt7200 thermistor read | write | calibrate: the channel's conversion function in the
// controller, storing one with its read-back, and the input calibration run as the page's
// wizard runs it: asking on a terminal, or from options with --yes in scripts.

#include "cli_command.h"
#include "cli_values.h"
#include "thermistor_cli.h"

#include "common/json_text.h"
#include "common/typed_number.h"
#include "thermistor/calibration_wizard.h"
#include "thermistor/stored_function.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <regex>
#include <unistd.h>

namespace kt::cli {
namespace {

using namespace kt::thermistor;

// Nine significant digits bring back the float32 the controller stores.
std::string FloatText(float value) {
    char text[32];
    // 1.5 prints as 1.50000000e+00. A finite float needs at most 15 characters, sign included, so
    // the buffer has room.
    std::snprintf(text, sizeof text, "%.8e", double(value));
    return text;
}

std::string JsonFloats(const SCoefficientSet& set) {
    std::string text = "[";
    for (int i = 0; i < 6; ++i)
        text += (i ? "," : "") + FloatText(set.c[i]);
    return text + "]";
}

// The dialog texts without their markup, on one line.
std::string PlainText(const std::string& html) {
    // Tags that break a line become spaces before the other tags are dropped, or the words on both
    // sides would run together: "one<br>two" gives "one two", while "<b>one</b>" gives "one".
    std::string text = std::regex_replace(html, std::regex("<(br|BR|li|hr)[^>]*>"), " ");
    text = std::regex_replace(text, std::regex("<[^>]*>"), "");
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    const auto begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? ""
                                      : text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Takes the channel as typed, 1 or 2, and returns it as index 0 or 1, which is why messages add 1
// again. `count` is the exact number of positionals the command expects, the channel included; a
// surplus or missing one is a usage error too.
std::optional<int> ParseChannel(CliContext& context, const ThermistorOptions& options,
                                std::size_t count, int& exitCode) {
    const auto channel = options.positional.empty()
                             ? std::nullopt
                             : common::ParseTypedInteger(options.positional[0]);
    if (options.positional.size() != count || !channel || (*channel != 1 && *channel != 2)) {
        exitCode = context.usageError("the channel is 1 or 2");
        return std::nullopt;
    }
    return int(*channel) - 1;
}

} // namespace

// Reads the six coefficients with their function code, then looks for a known type that they
// match. A single failed read ends the command before any output, so a partial set is never
// printed.
int ThermistorRead(CliContext& context, const std::vector<std::string>& args) {
    ThermistorOptions options;
    int exitCode = kExitOk;
    if (!ParseOptions(context, args, {}, options, exitCode)) return exitCode;
    const auto channel = ParseChannel(context, options, 1, exitCode);
    if (!channel) return exitCode;
    const auto device = OpenThermistorDevice(context);
    if (!device) return kExitFailed;
    SCoefficientSet set;
    std::uint8_t function = 0;
    for (int i = 0; i < 6; ++i)
        if (!device->ReadThermistorCoefficient(*channel, i, function, set.c[i])) {
            context.err() << "kt7200: channel " << *channel + 1
                          << ": the coefficients could not be read (" << device->LastFailure()
                          << ")\n";
            return kExitFailed;
        }
    ThermistorTables tables;
    // The tables are refitted before the comparisons below, which look for the controller's
    // coefficients in them.
    tables.RefitThermistorModels(0);
    std::optional<int> type;
    // A polynomial is compared as a whole set, a Steinhart and Hart function by its first three
    // coefficients. With another function code, or without a match, `type` stays empty and the
    // name becomes "User defined".
    if (function == kPolynomialFunction) type = RecognizePlatinum(set, tables);
    if (function == kSteinhartHartFunction)
        type = RecognizeCatalogue(set.c[0], set.c[1], set.c[2], tables);
    const std::string typeName =
        type ? ThermistorTypeNames(tables.ThermistorModels)[*type] : "User defined";
    if (context.options().json) {
        context.out() << "{\"channel\":" << *channel + 1 << ",\"function\":" << int(function)
                      << ",\"coefficients\":" << JsonFloats(set)
                      << ",\"type\":" << common::JsonString(typeName) << "}\n";
        return kExitOk;
    }
    context.out() << "Channel #" << *channel + 1 << "\nfunction " << int(function)
                  << (function == kPolynomialFunction      ? " polynomial"
                      : function == kSteinhartHartFunction ? " Steinhart and Hart"
                                                           : "")
                  << "\n";
    for (int i = 0; i < 6; ++i)
        context.out() << CoefficientName(function, i) << " = " << FloatText(set.c[i]) << "\n";
    context.out() << "type " << typeName << "\n";
    return kExitOk;
}

// Builds the function in a page model first and opens the controller only when the arguments are
// complete and the fit has no problem, so a refused input leaves the controller untouched.
int ThermistorWrite(CliContext& context, const std::vector<std::string>& args) {
    ThermistorOptions options;
    int exitCode = kExitOk;
    if (!ParseOptions(context, args, {"--t1", "--r1", "--t2", "--r2", "--t3", "--r3"}, options,
                      exitCode))
        return exitCode;
    if (options.positional.size() < 2)
        return context.usageError("write needs CH TYPE [A0 A1 A2 A3 A4 A5]");
    const auto type = ParseType(options.positional[1]);
    if (!type) return context.usageError("TYPE is an index 0 to 10 (see thermistor types)");
    // Eight positionals are CH, TYPE and the six coefficients A0..A5.
    const bool polynomial = options.positional.size() == 8;
    // Coefficients are accepted for the user defined type alone: "1 3" followed by six numbers
    // makes eight positionals where two are expected, and is refused.
    const auto channel =
        ParseChannel(context, options, *type == kUserDefinedType && polynomial ? 8 : 2, exitCode);
    if (!channel) return exitCode;

    // No device is given, because the page is used here only to calculate.
    ThermistorPageModel page(nullptr);
    if (*type == kUserDefinedType) {
        const char* names[] = {"--t1", "--t2", "--t3", "--r1", "--r2", "--r3"};
        if (polynomial) {
            for (int i = 0; i < 6; ++i) {
                const common::TypedValue typed =
                    common::ReadTypedNumber("A" + std::to_string(i), options.positional[2 + i]);
                if (!typed.value) return context.usageError(typed.error);
                page.polynomialFields[i] = float(*typed.value);
            }
        } else {
            SThermistorModel& model = page.tables.ThermistorModels[kUserDefinedModel];
            // Same order as `names`, temperatures before resistances; the loop pairs the two
            // arrays by index, so they must change together.
            double* fields[] = {&model.T1, &model.T2, &model.T3, &model.R1, &model.R2, &model.R3};
            for (int i = 0; i < 6; ++i) {
                const auto value = options.get(names[i]);
                if (!value)
                    return context.usageError("user defined needs six coefficients A0..A5 or --t1 "
                                              "--r1 --t2 --r2 --t3 --r3");
                *fields[i] = *value;
            }
        }
    }
    // The user's points or coefficients are already in the page at this step. The range 203..403
    // K, about -70 to 130 °C, is also the default of calibrate.
    ShowType(page, *type, 203, 403);
    // ShowType has just chosen Steinhart and Hart for the user defined type, so the polynomial can
    // be selected only now.
    if (*type == kUserDefinedType && polynomial)
        page.SetUserFunction(ThermistorPageModel::kUserPolynomial);
    if (const std::string problem = page.FitProblem(); !problem.empty()) {
        context.err() << "kt7200: " << problem << " Nothing was written.\n";
        return kExitFailed;
    }
    const auto device = OpenThermistorDevice(context);
    if (!device) return kExitFailed;
    const std::uint8_t function =
        page.usesPolynomial() ? kPolynomialFunction : kSteinhartHartFunction;
    // A reference into the page's tables, not a copy: the page must stay alive and unchanged until
    // the JSON output below has printed the set.
    const SCoefficientSet& set = page.tables.TypeCoefficients[*type];
    const WriteOutcome outcome = StoreFunction(*device, *channel, function, set);
    if (context.options().json)
        context.out() << "{\"ok\":" << JsonBool(outcome.ok) << ",\"channel\":" << *channel + 1
                      << ",\"function\":" << int(function)
                      << ",\"coefficients\":" << JsonFloats(set)
                      << ",\"message\":" << common::JsonString(outcome.message) << "}\n";
    else
        (outcome.ok ? context.out() : context.err()) << outcome.message << "\n";
    return outcome.ok ? kExitOk : kExitFailed;
}

// Runs the wizard as a loop over its dialogs: show the text, take an answer from the terminal or
// the options, hand it back, until the wizard has finished. Questions and progress go to stderr,
// which leaves stdout to the result. Only a SUCCESS dialog sets `success`, so a cancelled or
// aborted run ends with kExitFailed.
int ThermistorCalibrate(CliContext& context, const std::vector<std::string>& args) {
    ThermistorOptions options;
    int exitCode = kExitOk;
    if (!ParseOptions(context, args, {"--type", "--from", "--to", "--reference", "--check"},
                      options, exitCode, {"--yes", "--manual"}))
        return exitCode;
    const auto channel = ParseChannel(context, options, 1, exitCode);
    if (!channel) return exitCode;
    // The value is later cast to long long, and the limit of 1e12 keeps it well inside that type.
    // A fraction is refused rather than cut off: 4700.5 is an error, not 4700.
    for (const char* name : {"--reference", "--check"})
        if (const auto ohms = options.get(name);
            ohms && (*ohms != std::trunc(*ohms) || std::fabs(*ohms) > 1e12))
            return context.usageError(std::string(name) + ": a whole number of ohms");
    // Without --yes, input from a pipe is refused here, before the controller is opened.
    const bool scripted = options.has("--yes");
    if (!scripted && !::isatty(STDIN_FILENO))
        return context.usageError("calibrate asks its questions on a terminal; give --yes with "
                                  "--reference OHMS --check OHMS in scripts");
    std::optional<int> type;
    if (const auto value = options.get("--type")) {
        // The cast drops a fraction, so 3.7 would pass ParseType as 3; the comparison with trunc
        // below refuses it.
        type = ParseType(std::to_string(long(*value)));
        if (!type || *type == kUserDefinedType || *value != std::trunc(*value))
            return context.usageError("--type is 0 to 9; store a user defined function with "
                                      "thermistor write first");
    }
    const auto device = OpenThermistorDevice(context);
    if (!device) return kExitFailed;

    ThermistorPageModel page(device.get());
    page.channel = *channel;
    // --from and --to take effect only together with --type. Without a type the page shows the
    // function that the controller holds.
    if (type) {
        ShowType(page, *type, options.get("--from").value_or(203),
                 options.get("--to").value_or(403));
    } else if (!page.ShowCurrentSettings()) {
        context.err() << "kt7200: channel " << *channel + 1
                      << ": the controller's function could not be read (" << device->LastFailure()
                      << ")\n";
        return kExitFailed;
    } else if (page.userDefined() && !page.usesPolynomial()) {
        // Reached only after ShowCurrentSettings succeeded, so the page describes the controller's
        // own function. A user defined polynomial is not stopped here and goes on to the wizard.
        return context.usageError("the controller holds a user defined Steinhart and Hart "
                                  "function: give --type, or store it with thermistor write");
    }

    // Page and device are declared earlier, so they are destroyed after the wizard that works with
    // them.
    CalibrationWizard wizard(page, *device);
    std::vector<std::string> steps;
    std::string message;
    bool success = false;
    // Returns the typed line, or nothing at the end of the input. Both returns spell out the
    // optional because the return type deduced for a lambda must be the same in each.
    auto ask = [&](const std::string& question) {
        context.err() << question << " " << std::flush;
        std::string line;
        // The end of the input cancels, wherever the wizard stands.
        if (!std::getline(std::cin, line)) return std::optional<std::string>();
        return std::optional<std::string>(line);
    };
    // Counts the resistors asked for, not the boxes shown: the first takes --reference, a later
    // one --check.
    int resistor = 0;
    wizard.Start();
    while (!wizard.finished()) {
        const WizardDialog& d = wizard.dialog();
        // Each dialog shown is recorded, so a box repeated after a typo appears twice in the JSON
        // steps.
        steps.push_back(d.caption);
        const std::string text = PlainText(d.text);
        if (d.kind == WizardDialog::Kind::InputBox) {
            // The box asks again after a typo, for the same resistor.
            if (d.problem.empty()) ++resistor;
            const char* option = resistor == 1 ? "--reference" : "--check";
            std::string value;
            if (scripted) {
                const auto ohms = options.get(option);
                // A script would give the same value again and again, so a problem reported by the
                // box ends the run instead of repeating the question.
                if (!ohms || !d.problem.empty()) {
                    message = !d.problem.empty()
                                  ? d.problem
                                  : std::string("the calibration needs ") + option + " OHMS";
                    wizard.Abort();
                    break;
                }
                value = std::to_string(static_cast<long long>(*ohms));
            } else {
                if (!d.problem.empty()) context.err() << d.problem << "\n";
                const auto reply = ask(text);
                if (!reply) {
                    message = "cancelled at \"" + d.caption + "\"";
                    wizard.Abort();
                    break;
                }
                value = *reply;
            }
            wizard.Enter(value);
            continue;
        }
        if (!context.options().json) context.err() << d.caption << ": " << text << "\n";
        // These three dialogs report a result and need only an Ok. They are recognised by their
        // caption, so a caption changed in the wizard must be changed here too. The loop goes on
        // afterwards, and a later result replaces this one.
        if (d.caption == "SUCCESS" || d.caption == "Error" || d.caption == "Warning!") {
            success = d.caption == "SUCCESS";
            message = text;
            wizard.Answer(WizardAnswer::Ok);
            continue;
        }
        WizardAnswer answer = WizardAnswer::Ok;
        if (d.caption == "Calibration mode") {
            if (scripted) {
                // Ok stands for automatic and Left for manual in this dialog, as in the
                // interactive branch; a script gets automatic unless --manual is given.
                answer = options.has("--manual") ? WizardAnswer::Left : WizardAnswer::Ok;
            } else {
                // Anything but a or m cancels, and so do an empty line and the end of the input.
                const std::string reply = ask("[a]utomatic, [m]anual or [c]ancel?").value_or("c");
                answer = reply == "a"   ? WizardAnswer::Ok
                         : reply == "m" ? WizardAnswer::Left
                                        : WizardAnswer::Cancel;
            }
        } else if (!scripted) {
            // Here it is the other way round: only c or the end of the input cancels, and an empty
            // line goes on. With --yes the branch is skipped and the answer stays Ok.
            answer = ask("Enter to go on, c to cancel:").value_or("c") == "c" ? WizardAnswer::Cancel
                                                                              : WizardAnswer::Ok;
        }
        // Composed before Answer, which moves the wizard on and may change the dialog that `d`
        // refers to.
        if (answer == WizardAnswer::Cancel) message = "cancelled at \"" + d.caption + "\"";
        wizard.Answer(answer);
    }
    if (context.options().json) {
        context.out() << "{\"ok\":" << JsonBool(success) << ",\"channel\":" << *channel + 1
                      << ",\"steps\":[";
        for (std::size_t i = 0; i < steps.size(); ++i)
            context.out() << (i ? "," : "") << common::JsonString(steps[i]);
        context.out() << "],\"message\":" << common::JsonString(message) << "}\n";
    } else {
        (success ? context.out() : context.err()) << (success ? "" : "kt7200: ") << message << "\n";
    }
    return success ? kExitOk : kExitFailed;
}

} // namespace kt::cli
