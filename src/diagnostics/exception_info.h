#pragma once
// What a caught exception says about itself: its message, its type's name and, for a
// system error, its code.

#include "diagnostics/report.h"

#include <exception>

namespace kt::diagnostics {

// Describes `error`, any exception object (those not derived from std::exception give
// their type's name and "unknown exception" as message).
ReportedException DescribeException(std::exception_ptr error);

} // namespace kt::diagnostics
