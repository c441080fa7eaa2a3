#include "updates/install_exchange.h"

#include <cerrno>
#include <cstdio>  // renameat2 and RENAME_EXCHANGE, where the C library has them

#if defined(__linux__)
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace cpt::updates {

std::error_code exchange_paths(const std::filesystem::path& first,
                               const std::filesystem::path& second) {
#if defined(__APPLE__)
    const int done = renamex_np(first.c_str(), second.c_str(), RENAME_SWAP);
#elif defined(__linux__)
#if defined(RENAME_EXCHANGE)
    const int done = renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
#else
    // C libraries older than the call's wrapper still reach the kernel's.
    constexpr unsigned kRenameExchange = 1U << 1;
    const int done = static_cast<int>(
        syscall(SYS_renameat2, AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), kRenameExchange));
#endif
#else
    errno = ENOSYS;
    const int done = -1;
#endif
    if (done == 0) return {};
    return std::error_code(errno, std::generic_category());
}

}  // namespace cpt::updates
