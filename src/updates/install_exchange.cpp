#include "updates/install_exchange.h"

#include <cerrno>
#include <cstdio>  // renamex_np and RENAME_SWAP on macOS

#if defined(__linux__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace cpt::updates {

std::optional<ExchangeSystemCall> exchange_system_call() {
#if defined(__linux__)
    // RENAME_EXCHANGE; named here because older C libraries' headers lack it.
    constexpr unsigned kRenameExchange = 1U << 1;
    return ExchangeSystemCall{SYS_renameat2, AT_FDCWD, kRenameExchange};
#elif defined(__APPLE__)
    return ExchangeSystemCall{SYS_renameatx_np, AT_FDCWD, RENAME_SWAP};
#else
    return std::nullopt;
#endif
}

std::error_code exchange_paths(const std::filesystem::path& first,
                               const std::filesystem::path& second) {
#if defined(__APPLE__)
    const int done = renamex_np(first.c_str(), second.c_str(), RENAME_SWAP);
#elif defined(__linux__)
    // The kernel's call is made directly: C libraries older than its wrapper still reach it.
    const auto call = *exchange_system_call();
    const int done = static_cast<int>(syscall(call.number, call.current_folder, first.c_str(),
                                              call.current_folder, second.c_str(), call.flags));
#else
    errno = ENOSYS;
    const int done = -1;
#endif
    if (done == 0) return {};
    return std::error_code(errno, std::generic_category());
}

}  // namespace cpt::updates
