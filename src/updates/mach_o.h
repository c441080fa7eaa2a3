#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace cpt::updates {

// Every header this reader needs, a universal one with all its records included, fits here; a
// caller reads no more of an executable than this.
inline constexpr std::size_t kMachOHeaderBytes = 4096;

// The processors a macOS executable runs on, named as the release feed names architectures
// ("aarch64", "x86_64", "x86", "arm"), from the first bytes of the file: one for a thin 64-bit
// executable, each known one (once) for a universal executable. Processors without a feed name
// in a universal executable are passed over; a file that names none, is not a 64-bit or
// universal executable, or whose universal header is cut short or counts an absurd number of
// records is refused with a plain reason.
Result<std::vector<std::string>> executable_architectures(std::span<const unsigned char> header);

}  // namespace cpt::updates
