#pragma once
// The parameter image's dump texts by firmware generation, as a flash run leaves them or a
// page shows them. A generation may have none: never read, loaded or written.

#include "protocol/flash_image.h"

#include <array>
#include <optional>
#include <string>

namespace kt::flash {

class DumpTexts {
public:
    const std::optional<std::string>& Get(int generation) const;
    void Set(int generation, std::string dump);
    // Rebuilds `to`'s dump from `from`'s, if that one is held.
    void Convert(int from, int to);
    // The generation's dump, or a blank one when none is held.
    std::string DumpOrBlank(int generation) const;
    // The generation's image, decoded from DumpOrBlank.
    protocol::FlashImage Image(int generation) const;
    // Takes over every dump `newer` holds; the others stay.
    void Update(const DumpTexts& newer);
    void Clear() { dumps_ = {}; }

private:
    std::array<std::optional<std::string>, 2> dumps_;
};

} // namespace kt::flash
