#pragma once
// A worker thread that is the controller object's long operation `name` from before its
// first exchange until `work` has returned: a thread that named the operation only once
// running could lose its first exchange to whatever took the line in between. `ended`, on
// the worker thread, comes after the operation has ended: the place to tell the interface
// thread, which would otherwise find the line still taken when it acts on the news.

#include "protocol/device_link.h"

#include <functional>
#include <string>
#include <thread>

namespace kt::protocol {

std::thread StartLongOperationThread(CKt7200Device& device, std::string name,
                                     std::function<void()> work, std::function<void()> ended = {});

} // namespace kt::protocol
