#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cpt::updates {

// What the release feed knows about the machine: operating-system name (`linux`, `darwin`,
// `windows`), architecture name (`x86`, `x86_64`, `arm`, `aarch64`) and the package kind the
// running application came in (`deb`, `rpm`, `appimage`, `msi`, `nsis`, `app`), when it has one.
struct Target {
    std::string os;
    std::string arch;
    std::optional<std::string> package_kind;

    bool operator==(const Target&) const = default;
};

// The facts fixed when the executable was built.
struct BuildTarget {
    std::string_view os;
    std::string_view arch;
    std::optional<std::string_view> recorded_package_kind;
};

// An application bundle is the only way the shell ships on macOS, so there the kind is `app` even
// when packaging recorded none; elsewhere an unrecorded kind stays unknown.
Target target_for(const BuildTarget& build);

// The target of this executable.
Target current_target();

// Keys of the release manifest's `platforms` object, most specific first:
// "darwin-aarch64-app", then "darwin-aarch64"; only the short key when there is no package kind.
std::vector<std::string> platform_keys(const Target& target);

}  // namespace cpt::updates
