/*
 * Writes a string as a quoted JSON literal, escaping byte by byte.
 */
#include "common/json_text.h"

#include <cstdio>

namespace kt::common {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + '"';
}

} // namespace kt::common
