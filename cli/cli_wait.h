#pragma once
// Waiting in the tool for a controller that went silent on purpose (a Z measurement, its
// PID tuning): the wait of the desktop program, with the elapsed seconds on the error
// stream now and then.

#include "regulation/controller_wait.h"

#include <string>
#include <vector>

namespace kt::cli {

class CliContext;

// Takes "--timeout S" (1..3600 s) out of `args`; false after a usage message.
bool TakeTimeout(CliContext& context, std::vector<std::string>& args, std::chrono::seconds& out);

// Waits until the controller answers `probe` again, `limit` passes or the line is lost.
regulation::WaitOutcome WaitForController(CliContext& context, protocol::TKT7200Adv& device,
                                          const std::string& operation,
                                          regulation::ControllerWait::Probe probe,
                                          std::chrono::seconds limit);

} // namespace kt::cli
