/*
 * Describes the platform this executable was built for and turns that description into the
 * manifest keys used to look up a release.
 */
#include "updates/target.h"

namespace cpt::updates {
namespace {

// Fixed at compile time from the compiler's platform macros. Any platform that is neither Apple
// nor Windows is named linux.
constexpr std::string_view kBuildOs =
#if defined(__APPLE__)
    "darwin";
#elif defined(_WIN32)
    "windows";
#else
    "linux";
#endif

constexpr std::string_view kBuildArch =
#if defined(__aarch64__) || defined(_M_ARM64)
    "aarch64";
#elif defined(__x86_64__) || defined(_M_X64)
    "x86_64";
#elif defined(__arm__) || defined(_M_ARM)
    "arm";
#else
        "x86";
#endif

}  // namespace

Target target_for(const BuildTarget& build) {
    Target target{std::string(build.os), std::string(build.arch), std::nullopt};
    if (build.recorded_package_kind) {
        target.package_kind = std::string(*build.recorded_package_kind);
    } else if (build.os == "darwin") {
        target.package_kind = "app";
    }
    return target;
}

Target current_target() {
    // The packaging step records no kind in this executable.
    return target_for({kBuildOs, kBuildArch, std::nullopt});
}

std::vector<std::string> platform_keys(const Target& target) {
    const std::string short_key = target.os + "-" + target.arch;
    if (!target.package_kind) return {short_key};
    // The longer key comes first, so a caller trying keys in order prefers a package of the
    // recorded kind and falls back to the plain os-arch entry.
    return {short_key + "-" + *target.package_kind, short_key};
}

}  // namespace cpt::updates
