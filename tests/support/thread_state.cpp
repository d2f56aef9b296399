#include "thread_state.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace kt::testing {

pid_t CurrentThreadId() {
    return gettid();
}

bool ThreadIsBlocked(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // "tid (name) state ...": the name may hold spaces and parentheses of its own.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
    const char state = line[nameEnd + 2];
    return state == 'S' || state == 'D';
}

} // namespace kt::testing
