/*
 * Formats the system clock as local time, through a conversion that fills a caller's own std::tm.
 */
#include "monitor/clock_text.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kt::monitor {
namespace {

std::tm localNow(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    // The two platform calls take their arguments in opposite order.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

} // namespace

std::string LocalTimeText(const char* format) {
    const std::tm local = localNow(std::chrono::system_clock::now());
    char text[64];
    // strftime returns 0 if the result does not fit in 64 bytes, which gives an empty string.
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

std::string LocalTimestampMs() {
    // One reading supplies both the seconds and the milliseconds, so they belong to the same
    // instant.
    const auto now = std::chrono::system_clock::now();
    const std::tm local = localNow(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    length += std::snprintf(text + length, sizeof text - length, ".%03d", int(ms));
    return std::string(text, length);
}

} // namespace kt::monitor
