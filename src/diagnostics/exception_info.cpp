/*
 * Throws a captured exception again and sorts it through catch clauses from the most specific to
 * the catch-all, each asking the runtime for the type in flight, so that the name is that of the
 * object thrown and not of the clause that caught it.
 */
#include "diagnostics/exception_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <typeinfo>

namespace kt::diagnostics {
namespace {

std::string demangled(const std::type_info* type) {
    if (!type) return "unknown";
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer that its caller must release with free.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    // The result is copied into a string before the buffer is freed.
    return status == 0 && name ? name.get() : type->name();
}

} // namespace

ReportedException DescribeException(std::exception_ptr error) {
    ReportedException described;
    if (!error) return described;
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& caught) {
        described.message = caught.what();
        described.errorCode = std::to_string(caught.code().value()) + " (" +
                              caught.code().category().name() + ")";
        described.typeName = demangled(abi::__cxa_current_exception_type());
    } catch (const std::exception& caught) {
        described.message = caught.what();
        described.typeName = demangled(abi::__cxa_current_exception_type());
    } catch (...) {
        described.message = "unknown exception";
        described.typeName = demangled(abi::__cxa_current_exception_type());
    }
    return described;
}

} // namespace kt::diagnostics
