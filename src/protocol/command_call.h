#pragma once
// One exchange of a command of the table, for the command methods:
//
//     Call<Cmd::ReadPidCoefficients>(link, Send(ch), Into(Echo{}, kp, ki, kd))
//
// puts the request values after the extended address, runs the exchange with the table's
// attempts and, when the reply rule allows, decodes the reply fields into the outputs in
// order. The compiler holds the values and outputs against the table's layouts, so a
// method cannot put or read a field the wire does not carry. A method that uses nothing
// of the reply passes no outputs; its reply is then not measured.

#include "protocol/byte_codec.h"
#include "protocol/command_table.h"
#include "protocol/device_link.h"

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kt::protocol {

// A reply byte the method does not keep (the echo of its channel or input).
struct Echo {};

// Whether the method may decode its reply, and the exchange's result.
struct Outcome {
    bool result;
    bool decode;
};

// Runs the exchange. A reply shorter than `replyBytes` is decoded not at all and fails the
// method, so an output never receives the status word or bytes that never came.
Outcome ExchangeCommand(CKt7200Device& link, CommandFrame& frame, int attempts,
                        std::size_t replyBytes, std::uint32_t errorMask = kReplyErrorMask);

template <typename... V> std::tuple<V...> Send(V... values) {
    return {values...};
}

template <typename... R> std::tuple<R&&...> Into(R&&... outputs) {
    return std::forward_as_tuple(std::forward<R>(outputs)...);
}

namespace detail {

template <typename T> constexpr char FieldOf() {
    if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, Echo>)
        return 'c';
    else if constexpr (std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int16_t>)
        return 'd';
    else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int32_t>)
        return 'l';
    else if constexpr (std::is_same_v<T, float>)
        return 'f';
    else
        static_assert(!sizeof(T), "no wire field of this type");
}

template <typename... T> constexpr bool Follows(std::string_view layout) {
    constexpr char fields[] = {FieldOf<std::remove_cvref_t<T>>()..., '\0'};
    std::size_t next = 0;
    for (const char field : layout) {
        if (field == ' ') continue;
        if (fields[next] != field) return false;
        ++next;
    }
    return next == sizeof...(T);
}

inline void Put(ByteWriter& writer, std::uint8_t v) {
    writer.put8(v);
}
inline void Put(ByteWriter& writer, std::uint16_t v) {
    writer.put16(v);
}
inline void Put(ByteWriter& writer, std::uint32_t v) {
    writer.put32(v);
}
inline void Put(ByteWriter& writer, float v) {
    writer.putFloat(v);
}

inline void Get(ByteReader& reader, Echo) {
    reader.get8();
}
inline void Get(ByteReader& reader, std::uint8_t& v) {
    v = reader.get8();
}
inline void Get(ByteReader& reader, std::uint16_t& v) {
    v = reader.get16();
}
inline void Get(ByteReader& reader, std::int16_t& v) {
    v = reader.getI16();
}
inline void Get(ByteReader& reader, std::uint32_t& v) {
    v = reader.get32();
}
inline void Get(ByteReader& reader, float& v) {
    v = reader.getFloat();
}

} // namespace detail

// `attempts` stands in for the table's count only for a command that takes the caller's.
template <Cmd C, typename... S, typename... R>
Outcome Call(CKt7200Device& link, const std::tuple<S...>& request, std::tuple<R...> outputs,
             int attempts = Layout(C).attempts) {
    constexpr const CommandLayout& layout = Layout(C);
    static_assert(detail::Follows<S...>(layout.request), "request values differ from the table");
    static_assert(sizeof...(R) == 0 || detail::Follows<R...>(layout.reply),
                  "reply outputs differ from the table");
    CommandFrame frame(layout.code);
    link.BeginRequest(frame);
    std::apply([&frame](const auto&... value) { (detail::Put(frame.writer, value), ...); },
               request);
    const Outcome outcome =
        ExchangeCommand(link, frame, attempts, sizeof...(R) == 0 ? 0 : ReplyBytes(C));
    if (outcome.decode)
        std::apply([&frame](auto&&... output) { (detail::Get(frame.reader, output), ...); },
                   outputs);
    return outcome;
}

template <Cmd C, typename... S> Outcome Call(CKt7200Device& link, const std::tuple<S...>& request) {
    return Call<C>(link, request, std::tuple<>{});
}

} // namespace kt::protocol
