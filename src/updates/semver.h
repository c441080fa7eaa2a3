#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace cpt::updates {

// A Semantic Versioning 2.0.0 version. Identifiers keep their text as written so that the
// version renders back exactly as it was announced.
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;

    std::string to_string() const;
    bool operator==(const SemVer&) const = default;
};

Result<SemVer> parse_semver(std::string_view text);

// Precedence as Semantic Versioning defines it; build metadata plays no part.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

// A total order: precedence first, then build metadata breaks the tie, so that a rebuilt release
// (0.1.0+1 over 0.1.0) still counts as newer.
std::strong_ordering compare_versions(const SemVer& a, const SemVer& b);

inline bool is_newer(const SemVer& announced, const SemVer& running) {
    return compare_versions(announced, running) == std::strong_ordering::greater;
}

}  // namespace cpt::updates
