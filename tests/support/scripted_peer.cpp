#include "scripted_peer.h"

namespace kt::testing {

ScriptedPeer::ScriptedPeer(Responder responder)
    : responder_(std::move(responder)), thread_([this] { serve(); }) {}

ScriptedPeer::~ScriptedPeer() {
    stop_ = true;
    thread_.join();
}

std::vector<wake::Frame> ScriptedPeer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedPeer::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void ScriptedPeer::serve() {
    wake::FrameParser parser;
    while (!stop_) {
        for (std::uint8_t byte :
             peer_.receive(std::chrono::milliseconds(2), std::chrono::milliseconds(20))) {
            auto frame = parser.feed(byte);
            if (!frame) continue;
            std::optional<ScriptedReply> reply;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(*frame);
                if (responder_) reply = responder_(*frame);
            }
            if (!reply) continue;
            std::vector<std::uint8_t> data = reply->data;
            data.push_back(0);
            data.push_back(reply->status);
            peer_.send(wake::encodeFrame(frame->address, reply->command.value_or(frame->command),
                                         data.data(), data.size()));
        }
    }
}

Responder AnswerWith(std::vector<std::uint8_t> data, std::uint8_t status) {
    return [data, status](const wake::Frame&) { return ScriptedReply{data, status, {}}; };
}

} // namespace kt::testing
