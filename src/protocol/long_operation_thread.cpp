/*
 * Starts a worker that does none of its work until the calling thread has named it as the device's
 * long operation.
 */
#include "protocol/long_operation_thread.h"

#include "protocol/manual_reset_event.h"

#include <memory>

namespace kt::protocol {

std::thread StartLongOperationThread(CKt7200Device& device, std::string name,
                                     std::function<void()> work, std::function<void()> ended) {
    // Shared ownership keeps the event alive for whichever thread lets go of it last.
    auto named = std::make_shared<ManualResetEvent>();
    std::thread worker([&device, named, work = std::move(work), ended = std::move(ended)] {
        named->WaitFor(std::chrono::hours(1));
        work();
        device.EndLongOperation();
        if (ended) ended();
    });
    device.BeginLongOperation(std::move(name), worker.get_id());
    named->Set();
    return worker;
}

} // namespace kt::protocol
