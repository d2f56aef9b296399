#pragma once
// A hand-made controller on a pseudo-terminal for tests that need exact bytes: every
// request frame is recorded and answered by the test's responder (or not at all).

#include "pty_peer.h"
#include "serial/wake.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kt::testing {

struct ScriptedReply {
    std::vector<std::uint8_t> data;      // without the status word
    std::uint8_t status = 0;             // low byte of the status word
    std::optional<std::uint8_t> command; // another command byte than the request's
};

// Returns no value to stay silent.
using Responder = std::function<std::optional<ScriptedReply>(const wake::Frame& request)>;

class ScriptedPeer {
public:
    explicit ScriptedPeer(Responder responder);
    ~ScriptedPeer();

    const std::string& portPath() const { return peer_.portPath(); }
    std::vector<wake::Frame> requests() const;
    void setResponder(Responder responder);

private:
    void serve();

    PtyPeer peer_;
    mutable std::mutex mutex_;
    Responder responder_;
    std::vector<wake::Frame> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A responder that answers every request with `data` and `status`.
Responder AnswerWith(std::vector<std::uint8_t> data, std::uint8_t status = 0);

} // namespace kt::testing
