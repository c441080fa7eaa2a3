#include "updates/mach_o.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace cpt::updates {
namespace {

// A thin executable's header is in the byte order of its processor, little-endian for every
// processor macOS runs on; a universal header is always big-endian.
constexpr std::uint32_t kThin64Magic = 0xfeedfacf;
constexpr std::uint32_t kUniversalMagic = 0xcafebabe;
constexpr std::uint32_t kUniversal64Magic = 0xcafebabf;
// Magic and processor type of a thin header; magic and record count of a universal one.
constexpr std::size_t kLeadingWordsBytes = 8;
// cputype, cpusubtype, offset, size, align; the 64-bit form widens offset and size and adds a
// reserved word.
constexpr std::size_t kUniversalRecordBytes = 20;
constexpr std::size_t kUniversal64RecordBytes = 32;
// Shipped universal executables hold two or three; the same magic also opens Java class files,
// whose version number lands where the count is and is larger than this.
constexpr std::uint32_t kMostUniversalRecords = 16;

constexpr std::uint32_t kCpuArchitecture64 = 0x01000000;
constexpr std::uint32_t kCpuX86 = 7;
constexpr std::uint32_t kCpuArm = 12;

std::uint32_t little_endian_word(std::span<const unsigned char> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint32_t big_endian_word(std::span<const unsigned char> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) << 24 |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 3]);
}

std::optional<std::string> feed_name(std::uint32_t cpu_type) {
    switch (cpu_type) {
        case kCpuArm | kCpuArchitecture64:
            return "aarch64";
        case kCpuX86 | kCpuArchitecture64:
            return "x86_64";
        case kCpuArm:
            return "arm";
        case kCpuX86:
            return "x86";
        default:
            return std::nullopt;
    }
}

Result<std::vector<std::string>> universal_architectures(std::span<const unsigned char> header,
                                                         std::size_t record_bytes) {
    const std::uint32_t count = big_endian_word(header, 4);
    if (count == 0 || count > kMostUniversalRecords)
        return fail("its universal header counts " + std::to_string(count) + " architectures");
    if (header.size() < kLeadingWordsBytes + count * record_bytes)
        return fail("its universal header is cut short");
    std::vector<std::string> names;
    for (std::uint32_t index = 0; index < count; ++index) {
        const auto name =
            feed_name(big_endian_word(header, kLeadingWordsBytes + index * record_bytes));
        if (name && std::find(names.begin(), names.end(), *name) == names.end())
            names.push_back(*name);
    }
    if (names.empty()) return fail("it is a universal executable for no known processor");
    return names;
}

}  // namespace

Result<std::vector<std::string>> executable_architectures(std::span<const unsigned char> header) {
    if (header.size() < kLeadingWordsBytes) return fail("it is too short to be an executable");
    if (little_endian_word(header, 0) == kThin64Magic) {
        const std::uint32_t cpu_type = little_endian_word(header, 4);
        auto name = feed_name(cpu_type);
        if (!name || (cpu_type & kCpuArchitecture64) == 0)
            return fail("it is an executable for an unknown processor");
        return std::vector<std::string>{*name};
    }
    switch (big_endian_word(header, 0)) {
        case kUniversalMagic:
            return universal_architectures(header, kUniversalRecordBytes);
        case kUniversal64Magic:
            return universal_architectures(header, kUniversal64RecordBytes);
        default:
            return fail("it is not a 64-bit or universal macOS executable");
    }
}

}  // namespace cpt::updates
