/*
 * Holds at most one dump text for each of two generations and derives images from them, a blank
 * dump standing in where none is held.
 */
#include "flash/dump_texts.h"

namespace kt::flash {
namespace {

// A generation other than kGeneration333 lands in slot 1, so no value can index past the array.
std::size_t slot(int generation) {
    return generation == protocol::kGeneration333 ? 0 : 1;
}

} // namespace

const std::optional<std::string>& DumpTexts::Get(int generation) const {
    return dumps_[slot(generation)];
}

void DumpTexts::Set(int generation, std::string dump) {
    dumps_[slot(generation)] = std::move(dump);
}

void DumpTexts::Convert(int from, int to) {
    // Without a source dump the target keeps what it had.
    if (from == to || !Get(from)) return;
    Set(to, protocol::ConvertDumpText(*Get(from), from, to));
}

std::string DumpTexts::DumpOrBlank(int generation) const {
    const auto& dump = Get(generation);
    return dump ? *dump : protocol::BlankDump(generation);
}

protocol::FlashImage DumpTexts::Image(int generation) const {
    return protocol::DecodeDump(DumpOrBlank(generation), generation).image;
}

void DumpTexts::Update(const DumpTexts& newer) {
    for (std::size_t i = 0; i < dumps_.size(); ++i)
        if (newer.dumps_[i]) dumps_[i] = newer.dumps_[i];
}

} // namespace kt::flash
