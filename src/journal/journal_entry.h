#pragma once
// What the journal keeps of a controller's life: the controllers seen, the writes sent to
// them and the parameter images taken of them. The exchange path hands these over through
// JournalSink and never waits for the store; the store (journal_store.h) keeps them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt::journal {

// Writes sent before identification, or by a recovery nobody answered afterwards, are filed
// under this serial number; the controllers list shows them under this identity.
inline constexpr std::int32_t kUnidentifiedController = 0;
inline constexpr std::string_view kUnidentifiedIdentity = "not identified";

// A controller as identification reads it; the serial number is the key.
struct ControllerIdentity {
    std::int32_t serialNumber = 0;
    std::string identity; // the device information text
    std::string firmware; // the firmware version text
};

enum class WriteOutcome {
    Accepted, // the controller answered with a good status
    Refused,  // the controller answered with an error bit set
    NoAnswer, // no valid reply: the write may or may not have taken effect
};

// One write sent to a controller. Values are the decoded fields of the command's layout,
// as text separated by single spaces ("1 25.5 0.3"), so a timeline reads without the
// command table and two entries compare as text.
struct WriteEntry {
    std::int64_t timeMs = 0; // UTC, milliseconds since 1970
    std::string user;        // operating-system user
    std::string source;      // page or CLI verb: "PID page", "kt7200 set"
    std::int32_t serialNumber = 0;
    std::string command;               // the command table's name: "WritePidCoefficients"
    int channel = -1;                  // 0 or 1; -1 when the command has none
    std::optional<std::string> before; // the value last read, when one was
    std::string sent;
    WriteOutcome outcome = WriteOutcome::NoAnswer;
    std::uint16_t status = 0;            // the reply's status word, when one came
    std::optional<std::string> readBack; // the value read right after, when one was
};

// Where the exchange path hands what it saw. Implementations queue and return at once:
// they are called on the thread that holds the line.
class JournalSink {
public:
    virtual ~JournalSink() = default;
    virtual void ControllerSeen(const ControllerIdentity& controller) = 0;
    virtual void WriteMade(const WriteEntry& entry) = 0;
};

} // namespace kt::journal
