#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace cpt::updates {

// Swaps what two paths name in one step of the file system: at no moment is either path
// missing, so a crash leaves one complete bundle at the bundle's path, old or new. Both paths
// must lie on one file system. A file system that cannot swap answers invalid_argument or
// function_not_supported.
std::error_code exchange_paths(const std::filesystem::path& first,
                               const std::filesystem::path& second);

// The same swap as the kernel's numbered call, for programs that can only make raw calls (the
// administrator's move runs as a script); none where the system has no such call.
struct ExchangeSystemCall {
    long number;
    int current_folder;  // the "relative to the working folder" descriptor
    unsigned flags;
};
std::optional<ExchangeSystemCall> exchange_system_call();

}  // namespace cpt::updates
