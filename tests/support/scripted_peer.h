#pragma once
// A hand-made controller for tests that need exact bytes: every request frame is recorded
// and answered by the test's responder (or not at all). ScriptedPeer plays it on a
// pseudo-terminal with a thread of its own; ScriptedLine plays it on an in-memory line, on
// the thread of the code under test, where a request left unanswered fails at once.

#include "memory_line.h"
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

// The controller's side of the conversation, whatever carries it.
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(Responder responder) : responder_(std::move(responder)) {}

    // Takes bytes the code under test sent; returns the reply frames to send back.
    std::vector<std::vector<std::uint8_t>> hear(const std::vector<std::uint8_t>& bytes);
    std::vector<wake::Frame> requests() const;
    void setResponder(Responder responder);

private:
    mutable std::mutex mutex_;
    wake::FrameParser parser_;
    Responder responder_;
    std::vector<wake::Frame> requests_;
};

class ScriptedPeer {
public:
    explicit ScriptedPeer(Responder responder);
    ~ScriptedPeer();

    const std::string& portPath() const { return peer_.portPath(); }
    std::vector<wake::Frame> requests() const { return answers_.requests(); }
    void setResponder(Responder responder) { answers_.setResponder(std::move(responder)); }

private:
    void serve();

    PtyPeer peer_;
    ScriptedAnswers answers_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class ScriptedLine {
public:
    explicit ScriptedLine(Responder responder);

    const std::string& portPath() const { return line_.portPath(); }
    std::vector<wake::Frame> requests() const { return answers_.requests(); }
    void setResponder(Responder responder) { answers_.setResponder(std::move(responder)); }
    MemoryLine& line() { return line_; }

private:
    ScriptedAnswers answers_;
    MemoryLine line_;
};

// A responder that answers every request with `data` and `status`.
Responder AnswerWith(std::vector<std::uint8_t> data, std::uint8_t status = 0);

} // namespace kt::testing
