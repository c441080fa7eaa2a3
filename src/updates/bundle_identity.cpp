/*
 * Reads whose bundle a folder is: from the JSON identity file, or from Contents/Info.plist for a
 * .app folder. Both go through read_small_file, which follows no link, refuses non-regular files
 * and caps the size. parse_bundle_identity checks size and nesting first, then requires three
 * non-empty strings. A missing file yields an empty optional rather than a failure.
 */
#include "updates/bundle_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "updates/bounded_json.h"
#include "updates/property_list.h"

namespace cpt::updates {
namespace {

using nlohmann::json;

// Only a flat object is meaningful here.
constexpr int kDeepestNesting = 4;

// A member that is absent, not a string or empty fails; otherwise its text is copied out.
Result<std::string> required_text(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return fail(std::string("missing member `") + key + "`");
    if (!found->is_string() || found->get_ref<const std::string&>().empty())
        return fail(std::string("member `") + key + "` is not a non-empty string");
    return found->get<std::string>();
}

std::string system_message(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The text of a file that must be the bundle's own regular file of at most `limit` bytes; none
// when there is no such file. No link is followed: a link could lend the bundle another's file.
Result<std::optional<std::string>> read_small_file(const std::filesystem::path& file,
                                                   std::size_t limit) {
    // O_NOFOLLOW makes a link at the final component fail to open, and that is reported as a
    // failure, not as absence. O_NONBLOCK keeps a FIFO at the path from blocking the open; fstat
    // then refuses it.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing file counts as absence; every other open error is a failure.
        if (errno == ENOENT) return std::optional<std::string>();
        return fail(system_message("cannot open " + file.string()));
    }
    struct stat info {};
    std::string text;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        // One byte beyond the cap tells a file that is too large from one that just fits.
        text.resize(limit + 1);
        std::size_t filled = 0;
        // Reads are repeated to cover short reads, stopping at end of file, at an error or at
        // limit + 1 bytes. With the 16384-byte cap, a 20000-byte file stops at 16385 and is
        // refused as too large.
        for (ssize_t got = 0; filled < text.size(); filled += static_cast<std::size_t>(got)) {
            got = read(fd, text.data() + filled, text.size() - filled);
            if (got <= 0) break;
        }
        text.resize(filled);
    }
    // Closed before either result is returned, so neither path keeps the descriptor open.
    close(fd);
    if (!regular) return fail(file.string() + " is not a regular file");
    if (text.size() > limit) return fail(file.string() + " is too large");
    return std::optional<std::string>(std::move(text));
}

// A macOS application bundle says whose it is in its own Info.plist; a file added beside
// Contents would break the bundle's code signature.
Result<std::optional<BundleIdentity>> read_app_bundle_identity(
    const std::filesystem::path& bundle) {
    const std::filesystem::path file = bundle / "Contents" / "Info.plist";
    CPT_TRY(auto text, read_small_file(file, kPropertyListMaxBytes));
    if (!text) return std::optional<BundleIdentity>();
    auto strings = read_property_list_strings(*text);
    if (!strings) return fail(file.string() + " is not usable: " + strings.error());
    BundleIdentity identity;
    // Both keys must name non-empty strings. The identity's platform stays empty for a .app
    // bundle.
    for (auto [key, field] : {std::pair{"CFBundleIdentifier", &identity.identifier},
                              std::pair{"CFBundleShortVersionString", &identity.version}}) {
        const auto found = strings->find(key);
        if (found == strings->end() || found->second.empty())
            return fail(file.string() + " names no " + key);
        *field = found->second;
    }
    return std::optional<BundleIdentity>(std::move(identity));
}

}  // namespace

Result<BundleIdentity> parse_bundle_identity(std::string_view text) {
    // The size is checked before parsing, so an oversized text is never parsed.
    if (text.size() > kBundleIdentityMaxBytes) return fail("the identity file is too large");
    const auto parsed = parse_bounded_json(text, kDeepestNesting);
    if (!parsed) return fail("the identity file is not JSON: " + parsed.error());
    const json& document = *parsed;
    if (!document.is_object()) return fail("the identity file is not a JSON object");

    BundleIdentity identity;
    for (auto [key, field] :
         {std::pair{"identifier", &identity.identifier}, std::pair{"version", &identity.version},
          std::pair{"platform", &identity.platform}}) {
        auto value = required_text(document, key);
        if (!value) return fail("the identity file is not usable: " + value.error());
        *field = std::move(*value);
    }
    if (const auto installed_by = document.find("installed_by"); installed_by != document.end()) {
        if (!installed_by->is_string())
            return fail("the identity file is not usable: member `installed_by` is not a string");
        // Any string other than "package" leaves the flag false; only a non-string value fails.
        identity.installed_by_package = *installed_by == "package";
    }
    return identity;
}

Result<std::optional<BundleIdentity>> read_bundle_identity(const std::filesystem::path& bundle) {
    // A .app folder is judged by its Info.plist alone. If that file is missing the result is none,
    // with no fallback to the JSON file.
    if (bundle.extension() == ".app") return read_app_bundle_identity(bundle);
    const std::filesystem::path file = bundle / kBundleIdentityFileName;
    CPT_TRY(auto text, read_small_file(file, kBundleIdentityMaxBytes));
    if (!text) return std::optional<BundleIdentity>();
    auto identity = parse_bundle_identity(*text);
    // The path is prefixed so that the message says which file failed.
    if (!identity) return fail(file.string() + ": " + identity.error());
    return std::optional<BundleIdentity>(std::move(*identity));
}

}  // namespace cpt::updates
