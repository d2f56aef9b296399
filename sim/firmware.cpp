#include "firmware.h"

#include "protocol/device_link.h"

namespace kt::sim {

Reply& Reply::put8(std::uint8_t v) {
    data.push_back(v);
    return *this;
}

Reply& Reply::put16(std::uint16_t v) {
    data.push_back(std::uint8_t(v >> 8));
    data.push_back(std::uint8_t(v));
    return *this;
}

Reply& Reply::put32(std::uint32_t v) {
    put16(std::uint16_t(v >> 16));
    return put16(std::uint16_t(v));
}

Reply& Reply::putFloat(float v) { return put32(std::bit_cast<std::uint32_t>(v)); }

Reply& Reply::putText(const std::string& text) {
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
    return *this;
}

SimFirmware::SimFirmware(SimOptions options) : options_(options) {
    AddIdentityCommands(*this);
}

void SimFirmware::AddCommand(std::uint8_t code, CommandHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[code] = std::move(handler);
}

SimOptions SimFirmware::options() const {
    std::lock_guard lock(mutex_);
    return options_;
}

std::string SimFirmware::firmwareText() const {
    return "KT7200 firmware v2." + std::to_string(options().firmware);
}

std::string SimFirmware::deviceInfoText() const {
    return "KT7200 two-channel TEC controller #S" + std::to_string(options().serialNumber) +
           "-2026";
}

std::optional<wake::Frame> SimFirmware::Handle(const wake::Frame& request) {
    std::unique_lock lock(mutex_);
    const std::uint8_t address = options_.address;
    const std::uint16_t advAddress = options_.advAddress;
    if (request.address != 0 && request.address != address) return std::nullopt;

    Reply reply;
    protocol::ByteReader reader(request.data.data(), request.data.size());
    const bool prefixed = request.address != 0;
    if (prefixed && (request.data.size() < 2 || reader.get16() != advAddress)) {
        reply = Reply::error(protocol::kStatusBadParameters);
    } else if (auto handler = handlers_.find(request.command); handler == handlers_.end()) {
        reply = Reply::error(protocol::kStatusUnknownCommand);
    } else {
        auto run = handler->second;
        lock.unlock();
        reply = run(*this, reader);
    }

    wake::Frame out;
    out.address = request.address;
    out.command = request.command;
    out.data = std::move(reply.data);
    out.data.push_back(0); // status high byte: nothing to report
    out.data.push_back(reply.status);
    return out;
}

} // namespace kt::sim
