#pragma once
// The controller object: one method per controller command on top of the link. Every
// method builds its request, runs one transaction and decodes the reply when the reply
// rule allows (see CKt7200Device::ReplyReadable); it returns the exchange's result unless
// its comment says otherwise. Channels are 0 (TEC1) and 1 (TEC2); ADC inputs 1, 2 are the
// TEC voltage inputs and 5, 6 the sensor inputs of the two channels.

#include "protocol/command_table.h"
#include "protocol/device_link.h"
#include "protocol/device_status.h"
#include "protocol/flash_image.h"
#include "protocol/manual_reset_event.h"
#include "protocol/telemetry.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kt::protocol {

// A reply text or identifier as the controller sent it, status word included, cut at 64.
using ReplyBuffer = std::array<std::uint8_t, 64>;

// One line of a stored program, the payload of 0x45 in both directions.
struct ProgramLineRecord {
    std::uint8_t operation = 0; // 0 write, 1 read, 2 mark program, 3 query program
    std::uint8_t program = 0;   // 0..15
    std::uint8_t line = 0;      // 0..49; the program's mark for operations 2 and 3
    float value = 0;            // [K] or [V] by mode
    std::uint16_t time = 0;     // [s]
    std::uint8_t modeNext = 0;  // mode << 4 | next program
    std::uint8_t nextLine = 0;
};

constexpr std::uint8_t kProgramWriteLine = 0;
constexpr std::uint8_t kProgramReadLine = 1;
constexpr std::uint8_t kProgramMark = 2;
constexpr std::uint8_t kProgramQuery = 3;
constexpr std::uint8_t kProgramValid = 0; // the mark of a finished program
constexpr std::uint8_t kProgramNotValid = 255;

// Address of a program line in the parameter memory (area 0).
constexpr std::uint16_t ProgramLineAddress(unsigned program, unsigned line) {
    return static_cast<std::uint16_t>(16 + 400 * program + 8 * line);
}

// The operation byte that opens a parameter memory access.
constexpr std::uint8_t kParameterWrite = 0;
constexpr std::uint8_t kParameterRead = 1;
constexpr std::uint8_t kAreaParameters = 0;
constexpr std::uint8_t kAreaKt7207 = 4;
constexpr std::uint8_t kKt7207Line1NotInput = 0x04; // bits of the board's register
constexpr std::uint8_t kKt7207Line2NotInput = 0x08;

// What a dump read brought: whether it started, the characters that arrived and whether
// they make a complete, sound dump.
struct DumpRead {
    // -1 when the command port is not open, 1 when the announcing frame went out, 0 when
    // it did not.
    int sent = 0;
    std::string dump;         // what arrived, zeros after it; empty unless sent
    std::size_t received = 0; // characters that arrived
    DumpCheck check;
};

// The waits of the DAC tuning: false when the user cancelled during the wait. Without one
// the tuning sleeps and cannot be cancelled.
using TuningWait = std::function<bool(std::chrono::milliseconds)>;
// Each line of the tuning's step log in English, with the procedure's step (1..kTuningSteps)
// it belongs to; called on the thread that runs the tuning.
using TuningObserver = std::function<void(int step, std::string_view line)>;

class TKT7200Adv : public CKt7200Device {
public:
    TKT7200Adv() = default;
    ~TKT7200Adv() override;

    // Stops the free-running reader, then closes the ports.
    bool CloseAllPorts() override;

    // --- identification, status, telemetry ---
    bool ReadDeviceId(ReplyBuffer& buffer);
    bool ReadFirmwareVersion(ReplyBuffer& buffer);
    bool ReadDeviceInfo(ReplyBuffer& buffer);
    bool WriteDeviceAddress(std::uint8_t address);
    bool ReadSerialNumber(std::int16_t& serial);
    // Keeps `mask` as the link's telemetry mask before sending. True also when the
    // controller answered with an error other than unknown command.
    bool SetTelemetryOutput(std::uint8_t period, std::uint16_t mask);
    // By command, whether the free-running reader runs or not; the record's flag word
    // receives the status word. TelemetryTaker takes from the reader while it runs.
    bool ReadTelemetry(TelemetryRecord& record);
    // True whenever the three bytes were decoded.
    bool ReadDeviceStatus(BusStatus& bus, ChannelStatus& ch1, ChannelStatus& ch2);
    bool ReadCommSettings(std::uint8_t& commInterface, std::uint8_t& wakeMode,
                          std::uint8_t& baudCode);
    bool WriteCommSettings(std::uint8_t commInterface, std::uint8_t baudCode,
                           std::uint8_t wakeMode);
    bool ResetDevice();
    // Both keep the two nibbles of the answer as the unit codes (UnitCodeLow / UnitCodeHigh).
    bool ReadGeneralOptions(std::uint8_t& options);
    bool WriteGeneralOptions(std::uint8_t options);

    // Reads who the controller is into the identity fields and the status records. False
    // only when the firmware text carries no version number; lastError then says why.
    bool Identify(BusStatus& bus, ChannelStatus& ch1, ChannelStatus& ch2);

    // The reader of the free-running output on slot 1's port.
    bool StartFreeRunReader();
    void StopFreeRunReader(bool wait);
    // Stops the reader, waiting for it, and closes slot 1's port; the command port stays.
    void CloseFreeRunPort();
    bool FreeRunMode() const { return freeRunMode_.load(); }
    bool ReaderActive() const { return readerActive_.load(); }
    // The last line the reader parsed, whether taken or not, and the data-ready event: set
    // while records wait, reset once none is left to take (TakeFreeRunRecord drains oldest
    // first).
    TelemetryRecord FreeRunRecord() const;
    ManualResetEvent& FreeRunDataReady() { return dataReady_; }
    // Every record the reader parsed and nobody took yet, oldest first, so that a taker
    // ticking slower than the lines arrive loses none (at most kFreeRunBacklog are kept).
    // False when none is waiting; taking the last one resets the data-ready event.
    bool TakeFreeRunRecord(TelemetryRecord& record);
    // Lines are numbered from 1 as the reader parses them. The newest line parsed after line
    // `after`, left waiting for the takers of every record; lines of an output reconfigured
    // or stopped since do not count. Waits up to `wait` for one; `after` becomes its number.
    bool PeekFreeRunRecordAfter(std::uint64_t& after, TelemetryRecord& record,
                                std::chrono::milliseconds wait);
    // The number of the last line parsed.
    std::uint64_t FreeRunLinesParsed() const;
    static constexpr std::size_t kFreeRunBacklog = 256;
    // One taker may sleep until a record comes instead of polling: `listener` runs on the
    // reader's thread, with the records locked (it may only hand the news on), for the
    // first record queued after each arming. Arming returns false, and stays unarmed, when
    // a record is waiting already. An empty listener removes it.
    void SetFreeRunListener(std::function<void()> listener);
    bool ArmFreeRunListener();
    // The application's telemetry-arrived event, signalled whenever a record was filled.
    void SetTelemetryReadyEvent(ManualResetEvent* event) { telemetryReady_ = event; }

    // --- regulation, channel settings, Z-meter ---
    // Modes 2 and 3 keep `value` as the channel's last-known setpoint, answered or not.
    bool SetRegulationMode(std::uint8_t ch, std::uint8_t mode, float value, int attempts);
    bool ReadSetpoint(std::uint8_t ch, float& tset, float& dtset, std::uint8_t& d1,
                      std::uint8_t& d2);
    bool WriteSetpoint(std::uint8_t ch, float& tset, float& dtset, std::uint8_t& d1,
                       std::uint8_t& d2);
    // True unless the exchange failed with a link bit or unknown command.
    bool WriteSignalCriterion(std::uint8_t ch, std::uint8_t d1, std::uint8_t d2, float dtset);
    bool ReadTemperatureLimits(std::uint8_t ch, float& tmin, float& tmax, std::uint8_t& time);
    bool WriteTemperatureLimits(std::uint8_t ch, float tmin, float tmax, std::uint8_t time);
    bool ReadAutoStart(std::uint8_t ch, std::uint8_t& mode, float& value, std::uint16_t& delay);
    bool WriteAutoStart(std::uint8_t ch, std::uint8_t mode, float value, std::uint16_t delay);
    bool ReadPidCoefficients(std::uint8_t ch, float& kp, float& ki, float& kd);
    bool WritePidCoefficients(std::uint8_t ch, float kp, float ki, float kd);
    bool StartAutoPid(std::uint8_t ch);
    bool ReadTRegulationVoltage(std::uint8_t ch, float& volts);
    bool WriteTRegulationVoltage(std::uint8_t ch, float volts);
    bool ReadDacParameters(std::uint8_t ch, float& a, float& b, float& vmax);
    bool WriteDacCoefficients(std::uint8_t ch, float a, float b);
    bool WriteVoltageLimit(std::uint8_t ch, float vmax);
    bool StartZMeasurement(std::uint8_t ch, std::uint8_t parameter, std::uint8_t kind);
    bool StoreZResult();
    bool ReadZResult(std::uint8_t& ch, float& r, float& z, float& tau);
    bool ReadZReference(std::uint8_t ch, float& r, float& z, float& tau);
    // The last setpoint sent with a mode or read back, per channel [K].
    float LastSetpoint(std::uint8_t ch) const { return ch < 2 ? lastSetpoint_[ch] : 0.0f; }

    // --- thermistor and ADC ---
    bool WriteThermistorFunction(std::uint8_t ch, std::uint8_t function);
    bool WriteThermistorCoefficient(std::uint8_t ch, std::uint8_t index, float value);
    // True once decoded; false only when no reply could be decoded.
    bool ReadThermistorCoefficient(bool second, std::uint8_t& function, std::uint8_t& index,
                                   float& value);
    bool ReadCurrentCode(std::uint8_t ch, std::uint8_t& echo, std::uint8_t& code);
    bool WriteCurrentCode(std::uint8_t ch, std::uint8_t code);
    bool WriteGainCode(std::uint8_t input, std::uint8_t code);
    bool WriteRangeCode(std::uint8_t ch, std::uint8_t code, bool single);
    // True once decoded; false only when no reply could be decoded.
    bool ReadInputRange(std::uint8_t input, float& value, std::uint8_t& b1, std::uint8_t& b2);
    bool AdcCalibrationStep(std::uint8_t input, std::uint8_t mode);
    bool WriteCalibrationResistor(std::uint8_t input, float ohms);
    bool ReadAdc(std::uint8_t input, std::uint32_t& raw, float& value, float& value2);
    bool ReadAdcChannels(std::uint8_t& mask);
    bool WriteAdcChannels(std::uint8_t mask);

    // --- programs, parameter memory, digital I/O ---
    // Sends the record; the reply overwrites all of it.
    bool ProgramLine(ProgramLineRecord& line);
    bool WriteParameter(std::uint8_t area, std::uint16_t address, std::uint8_t value);
    bool ReadParameter(std::uint8_t area, std::uint16_t address, std::uint8_t& value);
    bool ReadInputPrograms(std::uint8_t line, std::uint8_t& echo, std::uint8_t& programs);
    bool WriteInputPrograms(std::uint8_t line, std::uint8_t programs);
    bool ReadDigitalOutput(std::uint8_t& state);
    bool WriteDigitalOutput(std::uint8_t state, std::uint8_t& stateNow);

    // --- output DAC ---
    bool WriteDacVoltage(std::uint8_t ch, float volts);
    bool WriteDacCode(std::uint8_t ch, std::uint16_t code);
    bool SetOutputState(std::uint8_t ch, std::uint8_t state); // 0 output off, 2 on

    // --- flash dump transfer and parameter image ---
    // The transfers announce themselves with one WAKE frame to the connection's address
    // and then move raw characters on the command port; they refuse to start while another
    // exchange holds the link.
    DumpRead ReadFlashDump(int generation);
    // Writes `dump` (padded or cut to the generation's length) and reads it back: 0 when the
    // frame or the write failed, the dump length when the read-back matches, -3 when it
    // does not, 1 when fewer characters than the dump were written. `readBack` receives
    // what the read-back brought, when one was made.
    int WriteFlashDump(int generation, std::string dump, DumpRead* readBack = nullptr);
    // As ReadFlashDump, into the 512-byte table block and its 32 validity flags.
    int ReadTableBlock();

    const std::string& TableBlock() const { return tableBlock_; }
    const std::array<bool, kTableLines>& TableValidFlags() const { return tableValid_; }
    int LastTableBlockResult() const { return lastTableBlockResult_; }

    // --- automatic DAC tuning ---
    // With a resistive load on the channel's output: measures the output DAC, corrects its
    // slope and keeps it when the output comes closer to 0.5 V. False with tuningMessage
    // set otherwise. The channel is switched off unless the line was lost; a cancelled run
    // leaves the DAC coefficients as they were. A failed exchange ends the run, and
    // tuningMessage then says which slope the controller may hold.
    bool TuneDac(std::uint8_t ch);
    void SetTuningWait(TuningWait wait) { tuningWait_ = std::move(wait); }
    void SetTuningObserver(TuningObserver observer) { tuningObserver_ = std::move(observer); }

    std::int16_t tuningCodeStep = -5000; // DAC code offset of the slope measurement
    float dacA = 0;                      // DAC code at 0 V
    float dacB = 0;                      // DAC codes per volt
    float dacVMax = 0;                   // [V]
    std::string tuningMessage;           // why the last tuning failed
    bool tuningLineLost = false;         // the last tuning ended on a line that hung up

    // Identity fields, filled by Identify.
    std::string deviceInfo;
    std::string firmwareText;
    std::uint16_t deviceId = 0;
    std::string deviceIdText;       // 4 hexadecimal digits
    std::uint8_t commInterface = 0; // 0 RS-232, otherwise RS-485
    std::uint8_t wakeMode = 0;      // 0 BIN, otherwise SYM
    std::uint8_t baudCode = 1;      // 0 9600, 1 19200, 2 38400, 3 57600, 4 115200
    std::string connectionDescription;
    std::string lastError; // why the last Identify failed

private:
    bool ReadReplyBuffer(Cmd command, ReplyBuffer& buffer);
    void RememberSetpoint(std::uint8_t ch, float tset);
    void FreeRunLoop(HANDLE port, std::uint16_t firmware);
    // Drops every record not yet taken and clears data-ready, whenever the output is
    // reconfigured or the reader starts or stops.
    void DiscardFreeRunRecords();
    // The transfers' pieces, run with the link lock held.
    bool SendAnnounce(std::uint8_t command, bool fixedData);
    void ReceiveRaw(char* buffer, std::size_t count, std::size_t& received);
    DumpRead ReadFlashDumpLocked(int generation);

    std::array<float, 2> lastSetpoint_{};

    std::thread reader_;
    ManualResetEvent stopEvent_;
    ManualResetEvent dataReady_;
    std::atomic<bool> freeRunMode_{false};
    std::atomic<bool> readerActive_{false};
    mutable std::mutex recordMutex_;
    TelemetryRecord freeRunRecord_;
    std::deque<TelemetryRecord> freeRunBacklog_;
    // Counts reconfigurations of the output; lines scanned under an older count are dropped.
    std::uint64_t freeRunGeneration_ = 0;   // guarded by recordMutex_
    std::function<void()> freeRunListener_; // guarded by recordMutex_, as is its arming
    bool freeRunListenerArmed_ = false;
    std::uint64_t freeRunLines_ = 0;            // guarded by recordMutex_, as are the next two
    std::uint64_t freeRunDiscardedThrough_ = 0; // the last line number discarded
    std::condition_variable freeRunLineParsed_;
    ManualResetEvent* telemetryReady_ = nullptr;

    std::string tableBlock_ = std::string(kTableBlockBytes, '\0');
    std::array<bool, kTableLines> tableValid_{};
    int lastTableBlockResult_ = 0;
    TuningWait tuningWait_;
    TuningObserver tuningObserver_;
};

} // namespace kt::protocol
