#pragma once
// Turns what a connection's exchanges did into journal entries: each write that changes
// the controller, with the value read before it on this connection, the controller's
// answer and the read-back when the matching read follows at once; and the controller
// itself once identification has read its serial number, identity and firmware.
//
// It watches the line from the thread that holds it: it copies a little text, hands
// entries to a sink that queues them, and never throws into the exchange.

#include "journal/journal_entry.h"
#include "protocol/command_table.h"
#include "protocol/exchange_observer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kt::journal {

// The command name an entry gives the service access exchange; what it carried (the
// access code) is never kept.
inline constexpr std::string_view kServiceAccessName = "ServiceAccess";

class WriteTracker final : public protocol::ExchangeObserver {
public:
    explicit WriteTracker(JournalSink& sink);
    // Hands over a write still waiting for its read-back.
    ~WriteTracker() override;
    WriteTracker(const WriteTracker&) = delete;
    WriteTracker& operator=(const WriteTracker&) = delete;

    void ExchangeFinished(const protocol::FinishedExchange& exchange) noexcept override;

private:
    // A read's reply by what it read: the command and the bytes naming its target.
    using ReadKey = std::pair<protocol::Cmd, std::vector<std::uint8_t>>;
    struct Pending {
        WriteEntry entry;
        ReadKey readBackKey;
    };

    void track(const protocol::FinishedExchange& exchange);
    void read(protocol::Cmd command, const protocol::FinishedExchange& exchange);
    void write(protocol::Cmd command, const protocol::FinishedExchange& exchange);
    void serviceAccess(const protocol::FinishedExchange& exchange);
    void noteIdentity(protocol::Cmd command, const std::string& fields);
    WriteEntry newEntry(std::string command, const protocol::FinishedExchange& exchange) const;
    void handOver(WriteEntry entry);
    void handOverPending();

    JournalSink& sink_;
    const std::string user_;
    std::mutex mutex_;
    std::map<ReadKey, std::string> lastRead_;
    std::optional<Pending> pending_;
    ControllerIdentity identity_;
    std::optional<ControllerIdentity> reported_;
};

} // namespace kt::journal
