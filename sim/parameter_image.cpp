/*
 * Keeps a byte image of the controller's parameters in step with its live settings, in both
 * directions. A dump decodes the stored image, lays the current settings over it, encodes it again
 * and adds the checksum. A written dump is checked first, then copied into the settings and stored
 * whole. The image is built from the options on first need, and its size tells whether it fits the
 * present generation.
 */
#include "parameter_image.h"

#include "protocol/device_status.h"
#include "protocol/flash_image.h"

#include <cmath>
#include <cstdio>

namespace kt::sim {
namespace {

using protocol::FlashImage;

constexpr float kAdcCoefficients[7] = {1.0f, 1.0f, 1.0f, 1.0f, 0.9998f, 1.0003f, 0.0f};
constexpr std::uint8_t kWakeDigitalOutput = 0x20;
constexpr std::size_t kMeasurementLines = 14; // of the 16 table lines per channel

std::vector<std::uint8_t> factoryImage(int generation, const SimOptions& o) {
    FlashImage image;
    image.generation = generation;
    image.address = o.address;
    image.info.assign(generation == protocol::kGeneration333 ? 32 : 17, 0);
    const std::string info = "KT7200 #S" + std::to_string(o.serialNumber);
    // The info field has a fixed length, so longer text is cut and shorter text leaves zeros
    // behind it.
    std::copy_n(info.begin(), std::min(info.size(), image.info.size()), image.info.begin());
    image.serialNumber = std::uint16_t(o.serialNumber);
    // Bit 0 holds the interface, bit 1 the wake mode and bits 2 to 4 the baud code: 1, 0 and 3
    // give 1 | 0 | 12 = 0x0D.
    image.wake = std::uint8_t((o.interface & 0x01) | ((o.wakeMode & 0x01) << 1) |
                              ((o.baudCode & 0x07) << 2));
    image.pga.assign(generation == protocol::kGeneration333 ? 5 : 7, 0x03);
    for (std::size_t i = 0; i < image.adc.size(); ++i)
        image.adc[i] = kAdcCoefficients[i];
    image.adcFilters.fill(0x04);
    for (std::size_t i = 0; i < image.registerOffsets.size(); ++i)
        image.registerOffsets[i] = {0x00, std::uint8_t(0x10 + i), std::uint8_t(0x80 - i)};
    image.zmeter[0] = 0.05f;
    return protocol::EncodeImageBytes(image);
}

// A NaN or infinity in a written dump leaves the old setting in place, so it cannot spread through
// the regulation arithmetic.
void keepFinite(float& target, float value) {
    if (std::isfinite(value)) target = value;
}

// The program field is 0 unless the channel starts in program mode; the mask keeps the number
// within its four bits.
std::uint8_t bootProgram(const ChannelState& ch) {
    if (ch.autoStartMode != protocol::kModeProgram) return 0;
    return std::uint8_t(int(ch.autoStartValue) & 0x0F);
}

} // namespace

int ImageGenerationLocked(SimFirmware& firmware) {
    return protocol::GenerationOfFirmware(firmware.state().firmware);
}

std::string DumpTextLocked(SimFirmware& firmware) {
    const int generation = ImageGenerationLocked(firmware);
    DeviceState& d = firmware.device();
    const SimOptions& o = firmware.state();
    // A missing image, or one sized for another generation, is replaced by a factory one, because
    // decoding it with this generation's layout would not fit.
    if (d.image.size() != protocol::ImageBytes(generation)) d.image = factoryImage(generation, o);
    FlashImage image = protocol::DecodeImageBytes(d.image, generation);

    if (generation == protocol::kGeneration334) {
        // Bit 0 has no setting here and is carried over. With it set, screen 2 and unit 1 give 1 |
        // 4 | 16 = 0x15.
        image.options = std::uint8_t((image.options & 0x01) | ((o.lcdScreen & 0x07) << 1) |
                                     ((o.unit & 0x03) << 4));
    }
    for (std::size_t c = 0; c < 2; ++c) {
        const ChannelState& ch = d.channels[c];
        image.dac[2 * c] = ch.dacA;
        image.dac[2 * c + 1] = ch.dacB;
        image.outputLimits[c] = ch.vMax;
        // The limit is stored both in volts and as a DAC code, so the code is worked out again
        // whenever vMax, dacA or dacB may have changed.
        image.outputLimitCodes[c] = DacCodeFor(ch, ch.vMax);
        image.pid[3 * c] = ch.kp;
        image.pid[3 * c + 1] = ch.ki;
        image.pid[3 * c + 2] = ch.kd;
        // Entry 0 stays as stored; channel 0 fills entries 1 to 3 and channel 1 entries 4 to 6.
        image.zmeter[1 + 3 * c] = ch.reference.resistance;
        image.zmeter[2 + 3 * c] = ch.reference.z;
        image.zmeter[3 + 3 * c] = ch.reference.tau;
        // The mode takes bits 0 to 2 and the program the bits above it: program 5 adds 5 << 3 =
        // 0x28.
        image.boot[c].flags = std::uint8_t((ch.autoStartMode & 0x07) | (bootProgram(ch) << 3));
        image.boot[c].time = ch.autoStartDelay;
        image.limits[c] = {ch.limitMax, ch.limitMin, ch.limitTime};
        image.criterionCounts[2 * c] = ch.inRangeOn;
        image.criterionCounts[2 * c + 1] = ch.inRangeOff;
        image.criterionBands[c] = ch.inRangeBand;
        image.pga[c] = ch.gainCode;
        FlashImage::Thermistor& t = image.thermistors[c];
        // Bit 3 is carried over from the stored image; bits 0 to 2 take the sensor function and
        // bit 4 the current selection.
        t.flags = std::uint8_t((t.flags & 0x08) | (ch.sensor.function & 0x07) |
                               (ch.currentCode ? 0x10 : 0));
        t.coefficients = ch.sensor.coefficients;
        image.tRegulationVoltage[c] = ch.tRegVoltage;
        image.digitalPrograms[c] = d.inputPrograms[c];
    }
    image.wake = std::uint8_t((image.wake & ~kWakeDigitalOutput) |
                              (d.digitalOutput ? kWakeDigitalOutput : 0));
    d.image = protocol::EncodeImageBytes(image);
    // The checksum goes into the last byte once the other bytes are final. The Note functions do
    // not update it, as it is renewed here before a dump goes out.
    d.image.back() = protocol::ImageChecksum(d.image);
    return protocol::DumpOfImageBytes(d.image);
}

bool StoreDumpTextLocked(SimFirmware& firmware, std::string_view dump) {
    const int generation = ImageGenerationLocked(firmware);
    const protocol::DecodedDump decoded = protocol::DecodeDump(dump, generation);
    // Nothing is touched before this check, which is what lets a refused dump leave settings and
    // image as they were.
    if (!decoded.check.ok()) return false;
    const FlashImage& image = decoded.image;
    DeviceState& d = firmware.device();
    SimOptions& o = firmware.state();
    if (generation == protocol::kGeneration334) {
        o.serialNumber = std::int16_t(image.serialNumber);
        o.lcdScreen = image.bootScreen();
        o.unit = image.temperatureUnit();
    }
    for (std::size_t c = 0; c < 2; ++c) {
        ChannelState& ch = d.channels[c];
        keepFinite(ch.dacA, image.dac[2 * c]);
        keepFinite(ch.dacB, image.dac[2 * c + 1]);
        keepFinite(ch.vMax, image.outputLimits[c]);
        keepFinite(ch.kp, image.pid[3 * c]);
        keepFinite(ch.ki, image.pid[3 * c + 1]);
        keepFinite(ch.kd, image.pid[3 * c + 2]);
        const std::uint8_t bootMode = image.boot[c].mode();
        // A boot mode numbered above constant voltage becomes idle.
        ch.autoStartMode = bootMode <= protocol::kModeConstantVoltage
                               ? bootMode
                               : std::uint8_t(protocol::kModeIdle);
        // The boot entry supplies a start value for program mode alone, so in the other modes the
        // value already set stays.
        if (ch.autoStartMode == protocol::kModeProgram) ch.autoStartValue = image.boot[c].program();
        ch.autoStartDelay = image.boot[c].time;
        keepFinite(ch.limitMax, image.limits[c].max);
        keepFinite(ch.limitMin, image.limits[c].min);
        ch.limitTime = image.limits[c].time;
        ch.inRangeOn = image.criterionCounts[2 * c];
        ch.inRangeOff = image.criterionCounts[2 * c + 1];
        keepFinite(ch.inRangeBand, image.criterionBands[c]);
        ch.gainCode = image.pga[c] & 0x07;
        ch.sensor.function = image.thermistors[c].degree();
        ch.currentCode = image.thermistors[c].current() ? 1 : 0;
        for (std::size_t i = 0; i < 6; ++i)
            keepFinite(ch.sensor.coefficients[i], image.thermistors[c].coefficients[i]);
        keepFinite(ch.tRegVoltage, image.tRegulationVoltage[c]);
        d.inputPrograms[c] = image.digitalPrograms[c];
    }
    d.digitalOutput = image.digitalOutput() ? 1 : 0;
    // The bytes are stored as received, which preserves those without a setting. The next dump
    // lays the settings over them and so replaces a non-finite number skipped above.
    d.image = protocol::ImageBytesOfDump(dump, generation).bytes;
    return true;
}

void NoteAddressLocked(SimFirmware& firmware) {
    DeviceState& d = firmware.device();
    // The address is the image's first byte. With no image yet nothing is lost, since factoryImage
    // takes the address from the same options.
    if (!d.image.empty()) d.image[0] = firmware.state().address;
}

void NoteCommunicationLocked(SimFirmware& firmware) {
    DeviceState& d = firmware.device();
    const SimOptions& o = firmware.state();
    const int generation = ImageGenerationLocked(firmware);
    // An image that is missing or of the wrong size is left for DumpTextLocked to rebuild from
    // these same options.
    if (d.image.size() != protocol::ImageBytes(generation)) return;
    FlashImage image = protocol::DecodeImageBytes(d.image, generation);
    // The digital output shares this byte with the communication settings, so its bit has to be
    // kept.
    image.wake = std::uint8_t((image.wake & kWakeDigitalOutput) | (o.interface & 0x01) |
                              ((o.wakeMode & 0x01) << 1) | ((o.baudCode & 0x07) << 2));
    d.image = protocol::EncodeImageBytes(image);
}

std::string TableBlockLocked(SimFirmware& firmware) {
    DeviceState& d = firmware.device();
    // A block of full size is returned as it is; otherwise it is generated afresh and kept.
    if (d.tableBlock.size() == protocol::kTableBlockBytes) return d.tableBlock;
    d.tableBlock.clear();
    for (std::size_t line = 0; line < protocol::kTableLines; ++line) {
        // A calibration word per line, then the validity mark.
        char text[protocol::kTableLineLength + 1];
        const bool valid = line % 16 < kMeasurementLines;
        std::snprintf(text, sizeof text, "%02X%012X%s", unsigned(line),
                      unsigned(0x100000 + 0x1234 * line), valid ? "55" : "FF");
        d.tableBlock.append(text, protocol::kTableLineLength);
    }
    return d.tableBlock;
}

} // namespace kt::sim
