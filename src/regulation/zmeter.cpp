/*
 * Turns Z-meter readings into display text and fetches them from the controller. ReadResult and
 * ReadReference each fill a ZReading or return nothing when the device call fails. The text
 * functions work on such readings, and FormatZ gives Z one spelling wherever it is shown. Nothing
 * is kept between calls.
 */
#include "regulation/zmeter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kt::regulation {

std::string FormatZ(double z) {
    // printf may put a sign before a NaN, so non-finite values get fixed spellings here.
    if (!std::isfinite(z)) return std::isnan(z) ? "NAN" : (z > 0 ? "INF" : "-INF");
    char text[32];
    std::snprintf(text, sizeof text, "%.2E", z);
    return text;
}

std::string ResultText(const ZReading& r) {
    char text[128];
    std::snprintf(text, sizeof text, "Ch %d; R %.2f Ohm; Z %s 1/K; tau %.2f s", int(r.channel) + 1,
                  double(r.resistance), FormatZ(r.z).c_str(), double(r.tau));
    return text;
}

std::string ReferenceText(const ZReading& r) {
    char text[128];
    std::snprintf(text, sizeof text, "R %.2f Ohm; Z %s 1/K; tau %.2f s", double(r.resistance),
                  FormatZ(r.z).c_str(), double(r.tau));
    return text;
}

bool HoldsReference(const ZReading& reference) {
    return reference.resistance != 0 || reference.z != 0 || reference.tau != 0;
}

namespace {
std::string change(const char* name, float now, float reference) {
    std::string text = std::string(name) + " ";
    // A zero reference would divide by zero, and a non-finite operand has no meaningful
    // percentage.
    if (reference == 0 || !std::isfinite(now) || !std::isfinite(reference)) return text + "n/a";
    char value[32];
    // With now 2.02 and reference 2.00 the ratio is 1.01, which prints as "+1.0 %".
    std::snprintf(value, sizeof value, "%+.1f %%", (double(now) / double(reference) - 1.0) * 100.0);
    return text + value;
}
} // namespace

std::string ComparisonText(const ZReading& result, const ZReading& reference) {
    return "against the reference: " + change("R", result.resistance, reference.resistance) +
           ", " + change("Z", result.z, reference.z) + ", " +
           change("tau", result.tau, reference.tau);
}

std::optional<ZReading> ReadResult(protocol::TKT7200Adv& device) {
    ZReading r;
    if (!device.ReadZResult(r.channel, r.resistance, r.z, r.tau)) return std::nullopt;
    return r;
}

std::optional<ZReading> ReadReference(protocol::TKT7200Adv& device, std::uint8_t channel) {
    ZReading r;
    // The channel is an input to the reference call, so it is recorded here.
    r.channel = channel;
    if (!device.ReadZReference(channel, r.resistance, r.z, r.tau)) return std::nullopt;
    return r;
}

} // namespace kt::regulation
