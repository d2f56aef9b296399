#pragma once

#include "journal/journal_attachment.h"
#include "protocol/kt7200_adv.h"
#include "terminal/command_catalogue.h"
#include "terminal/terminal.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace kt::cli {

struct GlobalOptions {
    std::string port;
    unsigned baud = 19200;
    unsigned address = 1;
    unsigned advAddress = protocol::kDefaultAdvAddress;
    bool json = false;
    std::string catalogue; // empty: the CmdFormat.ini the program ships with
    bool symbolic = false; // symbolic WAKE mode for the terminal commands
};

// What a command works with: the global options, the output streams and, on demand, the
// controller on the command port.
class CliContext {
public:
    // Gives the journal the writes sent to the controller go to, asked once the controller
    // is first needed; null records nothing.
    using JournalOpener = std::function<journal::JournalSink*()>;

    CliContext(GlobalOptions options, std::ostream& out, std::ostream& err,
               JournalOpener openJournal = {});
    ~CliContext();

    const GlobalOptions& options() const { return options_; }
    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

    // Opens --port and hands it to the controller object as its command interface. Null
    // after writing a message when there is no port or it cannot be opened.
    protocol::TKT7200Adv* controller();

    // Where writes this command makes outside the controller object are recorded (a
    // restore's image, a recovery's settings); opened on first use, null without a journal.
    journal::JournalSink* journal();

    // The command catalogue, loaded on first use; its warnings go to the error stream.
    const terminal::TCommands& catalogue();

    // The terminal's view of the command port (address text and WAKE mode from the
    // options). Its port is null after writing a message when the port cannot be opened.
    terminal::TerminalTarget terminalTarget();

    // After a command: when a port of the controller hung up, says so and gives the failure
    // exit code, whatever the command concluded; when it failed for want of --port, the
    // usage exit code; otherwise the command's own code.
    int finish(int exitCode);

    // Writes "kt7200: <message>" to the error stream and gives the usage exit code.
    int usageError(const std::string& message);

private:
    void introduceToJournal(protocol::TKT7200Adv& device);

    GlobalOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    JournalOpener openJournal_;
    bool journalOpened_ = false;
    journal::JournalSink* journalSink_ = nullptr;
    std::unique_ptr<protocol::TKT7200Adv> controller_;
    std::unique_ptr<journal::JournalAttachment> journal_; // goes before the controller
    std::unique_ptr<terminal::TCommands> catalogue_;
    bool portMissing_ = false;
};

} // namespace kt::cli
