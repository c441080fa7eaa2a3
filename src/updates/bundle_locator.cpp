/*
 * Finds the bundle an update replaces from the running executable's path, read from
 * _NSGetExecutablePath on macOS and from /proc/self/exe elsewhere.
 */
#include "updates/bundle_locator.h"

#include <climits>
#include <string>
#include <system_error>
#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace cpt::updates {
namespace fs = std::filesystem;

Result<fs::path> bundle_path_for_executable(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    if (folder.empty()) return fail("Failed to determine updater package extract path.");
    // The text is matched anywhere in the folder path. For /Applications/X.app/Contents/MacOS/x,
    // the folder is .../Contents/MacOS, and two parents up gives /Applications/X.app.
    if (folder.string().find("Contents/MacOS") != std::string::npos) {
        return folder.parent_path().parent_path();
    }
    return folder;
}

Result<fs::path> running_executable_path() {
#if defined(__APPLE__)
    uint32_t size = 0;
    // The first call, with no buffer, only reports the size needed; the buffer gets one extra
    // byte.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
        return fail("Could not find the running executable");
    }
    std::error_code error;
    fs::path path = fs::canonical(buffer.data(), error);
    if (error) return fail(error.message());
    return path;
#else
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error) return fail(error.message());
    return path;
#endif
}

Result<fs::path> locate_running_bundle() {
    CPT_TRY(auto executable, running_executable_path());
    return bundle_path_for_executable(executable);
}

}  // namespace cpt::updates
