/*
 * Answers request frames from a script. hear() serves both carriers: ScriptedPeer calls it in its
 * own thread's loop, ScriptedLine from the listener of its MemoryLine. The responder runs under
 * the mutex, so it must not call requests() or setResponder() on the same object.
 */
#include "scripted_peer.h"

namespace kt::testing {

std::vector<std::vector<std::uint8_t>>
ScriptedAnswers::hear(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::vector<std::uint8_t>> replies;
    std::lock_guard lock(mutex_);
    for (std::uint8_t byte : bytes) {
        // The parser outlives the call, so a request may arrive spread over several writes.
        auto frame = parser_.feed(byte);
        if (!frame) continue;
        requests_.push_back(*frame);
        if (!responder_) continue;
        std::optional<ScriptedReply> reply = responder_(*frame);
        if (!reply) continue;
        std::vector<std::uint8_t> data = reply->data;
        // The status word ends the data, its high byte 0 first: data 5 with status 2 is sent as 5,
        // 0, 2.
        data.push_back(0);
        data.push_back(reply->status);
        replies.push_back(wake::encodeFrame(frame->address, reply->command.value_or(frame->command),
                                            data.data(), data.size()));
    }
    return replies;
}

std::vector<wake::Frame> ScriptedAnswers::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedAnswers::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

ScriptedPeer::ScriptedPeer(Responder responder)
    : answers_(std::move(responder)), thread_([this] { serve(); }) {}

ScriptedPeer::~ScriptedPeer() {
    stop_ = true;
    // serve() uses the other members, so it must have ended before they are destroyed.
    thread_.join();
}

void ScriptedPeer::serve() {
    while (!stop_) {
        const auto bytes =
            peer_.receive(std::chrono::milliseconds(2), std::chrono::milliseconds(20));
        for (const auto& reply : answers_.hear(bytes))
            peer_.send(reply);
    }
}

ScriptedLine::ScriptedLine(Responder responder) : answers_(std::move(responder)) {
    line_.setListener([this](const MemoryLine::Bytes& written) { return answers_.hear(written); });
}

Responder AnswerWith(std::vector<std::uint8_t> data, std::uint8_t status) {
    return [data, status](const wake::Frame&) { return ScriptedReply{data, status, {}}; };
}

} // namespace kt::testing
