/*
 * Turns a parameter image into a flat list of named, formatted texts and compares two dumps
 * through such lists. ImageFields fixes the names, order and number format;
 * CompareDumpWithController checks both dumps, converts the file's to the controller's generation
 * and then pairs the two lists by position. That pairing holds only because both lists are built
 * for one generation, so a field added for one generation must depend on the image's generation
 * alone.
 */
#include "flash/image_compare.h"

#include <cstdio>

namespace kt::flash {
namespace {

using protocol::FlashImage;

// `digits` is a minimum width, filled with zeros: 5 with two digits gives "05", while 0x1A3 with
// two digits is not cut and gives "1A3".
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}
std::string decimal(unsigned value) {
    return std::to_string(value);
}
// "0.0000E+00" with `decimals` digits after the point.
std::string scientific(float value, int decimals) {
    // With four decimals 1234.5 becomes "1.2345E+03".
    char text[48];
    std::snprintf(text, sizeof text, "%.*E", decimals, static_cast<double>(value));
    return text;
}
// The largest float has 39 digits before the point; with sign, point and two decimals that makes
// 43 characters, so the buffer holds every finite value.
std::string fixed2(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

// Collects the fields in call order. A group label stays in force for each add() until the next
// group() call, and both return the list itself so that calls can be chained.
class FieldList {
public:
    explicit FieldList(int generation) : suffix_(std::to_string(generation)) {}
    FieldList& group(std::string label) {
        group_ = std::move(label);
        return *this;
    }
    FieldList& add(const std::string& name, std::string text, bool needs340 = false) {
        // The generation number is appended to the name, so the same setting has a different field
        // name in each generation. `needs340` is only recorded here; the field is listed
        // regardless.
        fields.push_back({name + suffix_, group_, std::move(text), needs340});
        return *this;
    }
    std::vector<ImageField> fields;

private:
    std::string suffix_;
    std::string group_;
};

} // namespace

// Without `setpoints` the boot fields show program numbers throughout.
std::vector<ImageField> ImageFields(const FlashImage& image, const LastSetpoints* setpoints) {
    FieldList f(image.generation);
    const bool newer = image.generation == protocol::kGeneration334;
    f.group("Address").add("edAddress", hex(image.address, 2));
    f.group("Info").add("edInfo", image.InfoText());
    // These fields exist only in generation 334, so everything after them sits at other positions
    // than in a 333 list.
    if (newer) {
        f.group("S/N").add("edSerNum", decimal(image.serialNumber));
        f.group("Fast measurements")
            .add("edFastMeasurements", hex(image.fastMeasurements(), 1))
            .add("edStartScreen", hex(image.bootScreen(), 1), true)
            .add("edTempUnits", hex(image.temperatureUnit(), 1), true);
    }
    // The edits number the DAC coefficients channel 2 first, as the page lays them out.
    f.group("DAC calibration coefficients")
        .add("edDAC1", scientific(image.dac[2], 4))
        .add("edDAC2", scientific(image.dac[3], 4))
        .add("edDAC3", scientific(image.dac[0], 4))
        .add("edDAC4", scientific(image.dac[1], 4));
    f.group("ADC calibration coefficients");
    // These names count from 0, unlike the filters, offsets and PID fields, which count from 1.
    for (std::size_t i = 0; i < image.adc.size(); ++i)
        f.add("edADC" + std::to_string(i), scientific(image.adc[i], 4));
    f.group("ADC filters");
    for (std::size_t i = 0; i < image.adcFilters.size(); ++i)
        f.add("edADC_F" + std::to_string(i + 1), hex(image.adcFilters[i], 2));
    f.group("Registers calibration offset ");
    for (std::size_t i = 0; i < image.registerOffsets.size(); ++i) {
        const auto& b = image.registerOffsets[i];
        // Three bytes become one text of six digits, first byte in front: 01, 0A and FF give
        // "010AFF".
        f.add("edOffset_" + std::to_string(i + 1), hex(b[0], 2) + hex(b[1], 2) + hex(b[2], 2));
    }
    // Each limit appears twice, as its raw code and as the floating-point value stored beside it,
    // so a comparison can show either one differing alone.
    f.group("U TEC Max")
        .add("edUMax1", hex(image.outputLimitCodes[0], 4))
        .add("edUMax2", hex(image.outputLimitCodes[1], 4))
        .add("edUMax1_V", scientific(image.outputLimits[0], 2))
        .add("edUMax2_V", scientific(image.outputLimits[1], 2));
    f.group("PID coefficients");
    for (std::size_t i = 0; i < image.pid.size(); ++i)
        f.add("edPID" + std::to_string(i + 1), scientific(image.pid[i], 4));
    f.group("Z-meter (current, R, Z, tau)");
    for (std::size_t i = 0; i < image.zmeter.size(); ++i)
        f.add("edZ" + std::to_string(i + 1), scientific(image.zmeter[i], 4));
    f.group("Boot (mode, #prg, time)");
    for (std::size_t ch = 0; ch < 2; ++ch) {
        // Three edits per channel: index 0 gives numbers 1 to 3, index 1 gives 4 to 6.
        const int first = int(ch) * 3 + 1;
        // The middle edit changes its meaning: in generation 334 with boot mode 2 or 3 it shows
        // the channel's setpoint if one was passed in, and the program number in all other cases.
        f.add("edBoot" + std::to_string(first), decimal(image.boot[ch].mode()))
            .add("edBoot" + std::to_string(first + 1),
                 setpoints && newer && (image.boot[ch].mode() == 2 || image.boot[ch].mode() == 3)
                     ? fixed2(setpoints->setpointK[ch])
                     : decimal(image.boot[ch].program()))
            .add("edBoot" + std::to_string(first + 2), decimal(image.boot[ch].time));
    }
    f.group("Temperature Limit (max,min,time)");
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const int first = int(ch) * 3 + 1;
        f.add("edT" + std::to_string(first), fixed2(image.limits[ch].max))
            .add("edT" + std::to_string(first + 1), fixed2(image.limits[ch].min))
            .add("edT" + std::to_string(first + 2), decimal(image.limits[ch].time));
    }
    f.group("Criterion of Signal (ON,OFF,Deviation)");
    for (std::size_t i = 0; i < image.criterionCounts.size(); ++i)
        f.add("edSetpoint" + std::to_string(i + 1), decimal(image.criterionCounts[i]));
    // The fixed numbers 5 and 6 continue the loop's numbering only while `criterionCounts` has
    // four entries; with more, names would collide.
    f.add("edSetpoint5", fixed2(image.criterionBands[0]))
        .add("edSetpoint6", fixed2(image.criterionBands[1]));
    f.group("PGA");
    for (std::size_t i = 0; i < image.pga.size(); ++i)
        f.add("edPGA" + std::to_string(i + 1), hex(image.pga[i], 2));
    f.group("Thermistor settings (degree, current, coef.)");
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const FlashImage::Thermistor& t = image.thermistors[ch];
        // Two edits per channel here: 1 and 2 for the first, 3 and 4 for the second.
        const int first = int(ch) * 2 + 1;
        f.add("edTerm" + std::to_string(first), decimal(t.degree()))
            .add("edTerm" + std::to_string(first + 1), decimal(t.current()));
        // The name joins channel and coefficient index, both from 0: coefficient 2 of the second
        // channel is "edA12" before the suffix. Six decimals are printed instead of four, so
        // smaller differences show up.
        for (std::size_t i = 0; i < t.coefficients.size(); ++i)
            f.add("edA" + std::to_string(ch) + std::to_string(i), scientific(t.coefficients[i], 6));
    }
    f.group("WAKE (RS232/485, SYM/BIN, BAUD)")
        .add("edWAKE1", hex(image.wakeInterface(), 1))
        .add("edWAKE2", hex(image.wakeMode(), 1))
        .add("edWAKE3", hex(image.wakeBaudCode(), 1));
    f.group("Digital out").add("edDig1", hex(image.digitalOutput(), 1));
    f.group("U T-regulation")
        .add("edUTreg1", fixed2(image.tRegulationVoltage[0]))
        .add("edUTreg2", fixed2(image.tRegulationVoltage[1]));
    f.group("Digital PRG#")
        .add("edDigPrg1", decimal(image.digitalPrograms[0]))
        .add("edDigPrg2", decimal(image.digitalPrograms[1]));
    // Listed like any setting, so in a comparison a differing checksum adds to the count of
    // differences.
    f.group("Checksum").add("edChecksum", hex(image.checksum, 2));
    return f.fields;
}

// The checks run from cheap to dependent: is the file a dump at all, is it undamaged, is the
// controller's dump undamaged. The first failure returns with `error` set and no fields.
ImageComparison CompareDumpWithController(std::string_view fileText,
                                          std::string_view controllerDump, int generation) {
    ImageComparison result;
    result.generation = generation;
    const auto fileGeneration = protocol::GenerationOfDumpFile(fileText);
    if (!fileGeneration) {
        result.error = "the file is no dump: it needs \"0110\" and 548 characters or \"0112\" "
                       "and 552, it has " +
                       std::to_string(fileText.size()) + " characters";
        return result;
    }
    // Set before the damage check, so the caller learns the file's generation even if the image is
    // then refused.
    result.fileGeneration = *fileGeneration;
    const protocol::DumpCheck fileCheck = protocol::CheckDump(fileText, *fileGeneration);
    if (!fileCheck.ok()) {
        result.error = "the file: " + fileCheck.Describe();
        return result;
    }
    const protocol::DumpCheck deviceCheck = protocol::CheckDump(controllerDump, generation);
    if (!deviceCheck.ok()) {
        result.error = "the controller's dump: " + deviceCheck.Describe();
        return result;
    }
    // Conversion goes towards the controller's generation, so the fields listed are those the
    // controller really has.
    const std::string converted =
        *fileGeneration == generation
            ? std::string(fileText)
            : protocol::ConvertDumpText(fileText, *fileGeneration, generation);
    const auto fileFields = ImageFields(protocol::DecodeDump(converted, generation).image);
    const auto deviceFields = ImageFields(protocol::DecodeDump(controllerDump, generation).image);
    // Both lists should be equally long; the double bound keeps the index inside the shorter one
    // if they ever are not.
    for (std::size_t i = 0; i < fileFields.size() && i < deviceFields.size(); ++i) {
        // The formatted texts are compared, not the stored values: 20.001 and 20.004 both print as
        // "20.00" in a two-decimal field and count as equal.
        ComparedField field{fileFields[i].name, fileFields[i].group, fileFields[i].text,
                            deviceFields[i].text, fileFields[i].text != deviceFields[i].text};
        result.differences += field.differs;
        result.fields.push_back(std::move(field));
    }
    // Says that the comparison took place, not that the images agree; `differences` tells that.
    result.ok = true;
    return result;
}

} // namespace kt::flash
