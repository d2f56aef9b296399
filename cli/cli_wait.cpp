/*
 * Lets a command wait for a silent controller: TakeTimeout first strips its option from the
 * arguments, so the command can count what remains, and WaitForController then polls a
 * ControllerWait until it finishes.
 */
#include "cli_wait.h"

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include <ostream>
#include <thread>

namespace kt::cli {

bool TakeTimeout(CliContext& context, std::vector<std::string>& args, std::chrono::seconds& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--timeout") continue;
        const auto value = i + 1 < args.size() ? ParseUnsigned(args[i + 1], 1, 3600) : std::nullopt;
        if (!value) {
            context.usageError("--timeout needs seconds, 1 to 3600");
            return false;
        }
        out = std::chrono::seconds(*value);
        args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
        return true;
    }
    // Without the option, out keeps the caller's default.
    return true;
}

regulation::WaitOutcome WaitForController(CliContext& context, protocol::TKT7200Adv& device,
                                          const std::string& operation,
                                          regulation::ControllerWait::Probe probe,
                                          std::chrono::seconds limit) {
    regulation::ControllerWait wait(device, operation, std::move(probe), {}, limit);
    long reported = 0;
    while (!wait.Finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long elapsed = wait.ElapsedSeconds();
        // Counted from the last report, not from multiples of ten: a report at 12 s puts the next
        // at 22 s.
        if (elapsed >= reported + 10) {
            reported = elapsed;
            context.err() << "kt7200: " << operation << ", " << elapsed << " sec\n";
        }
    }
    // The outcome is read only after the wait has been joined.
    wait.Join();
    return wait.Outcome();
}

} // namespace kt::cli
