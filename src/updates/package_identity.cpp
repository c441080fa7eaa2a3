/*
 * Reads which release a gzip tar update package holds, straight from its bytes, and compares that
 * with the release the caller expects. Every lookup rescans the whole package through
 * scan_package. This lets read_single_entry both find the entry that would land at a given place
 * and refuse a second copy of it. For a "darwin-" platform the package must hold one .app
 * top-level folder: its Info.plist gives the identifier, version and executable name, and the
 * executable's header gives the platforms. Otherwise the bundle identity file gives all three.
 * check_release_identity then compares the result field by field.
 */
#include "updates/package_identity.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "text/ascii_text.h"
#include "updates/archive.h"
#include "updates/bundle_identity.h"
#include "updates/mach_o.h"
#include "updates/property_list.h"
#include "updates/semver.h"

namespace cpt::updates {
namespace {

namespace fs = std::filesystem;

constexpr char kRefused[] = "The update package was refused: ";
constexpr std::string_view kDarwinPlatformPrefix = "darwin-";
constexpr std::string_view kAppFolderSuffix = ".app";
constexpr std::string_view kInfoPlist = "Contents/Info.plist";
constexpr std::string_view kExecutableFolder = "Contents/MacOS";

std::string refused(std::string_view reason) {
    return kRefused + std::string(reason);
}

// Lets the unique_ptr release the reader through libarchive on every return path, early failures
// included.
struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

using EntryVisitor = std::function<Result<void>(archive* reader, archive_entry* entry)>;

// Hands every entry of the package to `visit`, in the order unpacking meets them; stops at the
// first failure.
Result<void> scan_package(std::span<const unsigned char> package, const EntryVisitor& visit) {
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    if (!reader) return fail("Could not start reading the update package");
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK)
        return fail(refused("it is not a gzip tar archive"));
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // Statuses from ARCHIVE_WARN upward, other than ARCHIVE_EOF, still hand the entry to `visit`.
    // A lower status stops the loop, and the check below reports the package as damaged. Data that
    // `visit` leaves unread is skipped by the next header call.
    while ((status = archive_read_next_header(reader.get(), &entry)) >= ARCHIVE_WARN &&
           status != ARCHIVE_EOF) {
        CPT_TRY_VOID(visit(reader.get(), entry));
    }
    if (status != ARCHIVE_EOF) return fail(refused("it is damaged"));
    return success();
}

std::string_view path_of(archive_entry* entry) {
    const char* path = archive_entry_pathname(entry);
    return path != nullptr ? path : "";
}

// Where the entry lands below the bundle folder. Nothing for the folder itself, nor for an
// entry that unpacking refuses, as it refuses the whole package.
std::optional<fs::path> destination_of(archive_entry* entry) {
    auto destination = package_entry_destination(path_of(entry));
    if (!destination || !*destination) return std::nullopt;
    return **destination;
}

// The first `limit` bytes of a file entry, all of it when it is shorter. Links are refused: the
// file read must be the one that lands at its place.
Result<std::string> read_entry_start(archive* reader, archive_entry* entry, std::string_view what,
                                     std::size_t limit) {
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr)
        return fail(refused("its " + std::string(what) + " is not a plain file"));
    if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0)
        return fail(refused("its " + std::string(what) + " cannot be read"));
    const auto size = static_cast<std::uint64_t>(archive_entry_size(entry));
    // Only min(size, limit) bytes are read: a 10000-byte entry with a limit of 4096 gives 4096
    // bytes, and an empty entry gives an empty string without any read.
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)), '\0');
    // archive_read_data may return fewer bytes than asked, so reading repeats. Zero or a negative
    // count before the buffer is full means the entry ended early or failed.
    for (std::size_t filled = 0; filled < bytes.size();) {
        const la_ssize_t got =
            archive_read_data(reader, bytes.data() + filled, bytes.size() - filled);
        if (got <= 0) return fail(refused("its " + std::string(what) + " cannot be read"));
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

Result<std::string> read_whole_entry(archive* reader, archive_entry* entry, std::string_view what,
                                     std::size_t limit) {
    // The size is checked before reading, so read_entry_start then reads the entry whole: with a
    // limit of N, an entry of N bytes is read and one of N+1 is refused. An unset size is also
    // reported as too large.
    if (!archive_entry_size_is_set(entry) ||
        archive_entry_size(entry) > static_cast<la_int64_t>(limit))
        return fail(refused("its " + std::string(what) + " is too large"));
    return read_entry_start(reader, entry, what, limit);
}

// macOS volumes ignore case unless formatted otherwise: there "contents/info.plist" is unpacked
// onto "Contents/Info.plist".
enum class PathCase { Significant, Ignored };

bool lands_on(const std::optional<fs::path>& entry, const fs::path& destination,
              PathCase path_case) {
    if (!entry) return false;
    if (path_case == PathCase::Significant) return *entry == destination;
    // The case-blind comparison covers the whole path string and folds ASCII letters only; other
    // characters must match exactly.
    return text::equals_ignoring_ascii_case(entry->string(), destination.string());
}

// The one entry that lands at `destination`, read by `read`. The last of two copies would win
// when unpacked; only one may exist.
Result<std::string> read_single_entry(
    std::span<const unsigned char> package, const fs::path& destination, PathCase path_case,
    std::string_view what,
    const std::function<Result<std::string>(archive*, archive_entry*)>& read) {
    std::optional<std::string> found;
    // The scan continues past the first match so that a later copy is seen. Entries landing
    // elsewhere are passed over without reading their data.
    auto scanned = scan_package(package, [&](archive* reader, archive_entry* entry) {
        if (!lands_on(destination_of(entry), destination, path_case)) return success();
        if (found) return Result<void>(fail(refused("it holds " + std::string(what) + " twice")));
        auto bytes = read(reader, entry);
        if (!bytes) return Result<void>(Error{bytes.error()});
        found = std::move(*bytes);
        return success();
    });
    if (!scanned) return Error{scanned.error()};
    // An empty package, or one where nothing lands at `destination`, ends here.
    if (!found) return fail(refused("it holds no " + std::string(what)));
    return std::move(*found);
}

Result<PackageIdentity> read_identity_file(std::span<const unsigned char> package) {
    // The identity file's path is matched with case significant, and the whole file must fit
    // kBundleIdentityMaxBytes.
    auto text =
        read_single_entry(package, fs::path(kBundleIdentityFileName), PathCase::Significant,
                          kBundleIdentityFileName, [](archive* reader, archive_entry* entry) {
                              return read_whole_entry(reader, entry, kBundleIdentityFileName,
                                                      kBundleIdentityMaxBytes);
                          });
    if (!text) return Error{text.error()};
    auto identity = parse_bundle_identity(*text);
    if (!identity) return fail(refused(identity.error()));
    // The identity file names one platform, so the list has one entry.
    return PackageIdentity{identity->identifier, identity->version, {identity->platform}};
}

bool is_app_folder_name(std::string_view name) {
    // The name needs something before ".app": "Foo.app" passes, ".app" alone does not, and the
    // suffix is compared with case.
    return name.size() > kAppFolderSuffix.size() && name.ends_with(kAppFolderSuffix);
}

// The install puts what is inside the package's top-level folder in place of the running
// bundle, so that folder must be an .app bundle, and a second one would be merged into it.
Result<void> check_single_app_folder(std::span<const unsigned char> package) {
    std::optional<std::string> top_folder;
    // The first entry fixes the top-level folder, and every later entry must share it; no entry
    // data is read. For "Foo.app/Contents/Info.plist" the top part is "Foo.app", and an entry
    // without "/" counts whole.
    return scan_package(package, [&](archive*, archive_entry* entry) -> Result<void> {
        const std::string_view path = path_of(entry);
        const std::string_view top = path.substr(0, path.find('/'));
        if (!top_folder) {
            if (!is_app_folder_name(top))
                return fail(refused("its top-level folder `" + std::string(top) +
                                    "` is not an .app bundle"));
            top_folder = top;
        } else if (top != *top_folder) {
            return fail(refused("it holds more than one top-level folder"));
        }
        return success();
    });
}

struct AppBundleInfo {
    std::string identifier;
    std::string version;
    std::string executable;
};

// The executable is looked up inside Contents/MacOS; a name that is a path could point at any
// file of the package.
bool is_plain_file_name(std::string_view name) {
    // An empty name also passes here, but read_app_bundle_info has already refused empty values.
    return name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Result<AppBundleInfo> read_app_bundle_info(std::string_view info_plist) {
    auto strings = read_property_list_strings(info_plist);
    if (!strings)
        return fail(
            refused("its " + std::string(kInfoPlist) + " is not usable: " + strings.error()));
    AppBundleInfo info;
    // Each pair points at the field to fill, so one loop checks that all three keys are present
    // and non-empty.
    for (auto [key, field] : {std::pair{"CFBundleIdentifier", &info.identifier},
                              std::pair{"CFBundleShortVersionString", &info.version},
                              std::pair{"CFBundleExecutable", &info.executable}}) {
        const auto found = strings->find(std::string_view(key));
        if (found == strings->end() || found->second.empty())
            return fail(refused("its " + std::string(kInfoPlist) + " names no " + key));
        *field = found->second;
    }
    if (!is_plain_file_name(info.executable))
        return fail(refused("its " + std::string(kInfoPlist) + " names the executable `" +
                            info.executable + "`, which is not a file name in " +
                            std::string(kExecutableFolder)));
    return info;
}

Result<PackageIdentity> read_app_bundle_identity(std::span<const unsigned char> package) {
    // The folder check runs first, because the Info.plist and executable paths are looked up below
    // that single folder.
    CPT_TRY_VOID(check_single_app_folder(package));
    auto info_plist = read_single_entry(package, fs::path(kInfoPlist), PathCase::Ignored,
                                        kInfoPlist, [](archive* reader, archive_entry* entry) {
                                            return read_whole_entry(reader, entry, kInfoPlist,
                                                                    kPropertyListMaxBytes);
                                        });
    if (!info_plist) return Error{info_plist.error()};
    CPT_TRY(auto info, read_app_bundle_info(*info_plist));

    const fs::path executable = fs::path(kExecutableFolder) / info.executable;
    const std::string what = "executable " + executable.string();
    // Only the first kMachOHeaderBytes of the executable are read, through read_entry_start, so
    // its full size is not limited here. Its name comes from Info.plist and is matched ignoring
    // case, like the Info.plist path.
    auto header =
        read_single_entry(package, executable, PathCase::Ignored, what,
                          [&what](archive* reader, archive_entry* entry) {
                              return read_entry_start(reader, entry, what, kMachOHeaderBytes);
                          });
    if (!header) return Error{header.error()};
    const auto architectures = executable_architectures(
        {reinterpret_cast<const unsigned char*>(header->data()), header->size()});
    if (!architectures)
        return fail(refused("its " + what + " is not usable: " + architectures.error()));

    PackageIdentity identity{std::move(info.identifier), std::move(info.version), {}};
    // Each architecture the header lists becomes a platform key: "darwin-" followed by the
    // architecture's name.
    for (const auto& architecture : *architectures)
        identity.platforms.push_back(std::string(kDarwinPlatformPrefix) + architecture);
    return identity;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    // Separates names with ", " and gives an empty string for an empty list.
    for (const auto& text : texts) all += (all.empty() ? "" : ", ") + text;
    return all;
}

}  // namespace

Result<PackageIdentity> read_package_identity(std::span<const unsigned char> package,
                                              std::string_view expected_platform) {
    if (expected_platform.starts_with(kDarwinPlatformPrefix))
        return read_app_bundle_identity(package);
    return read_identity_file(package);
}

Result<void> check_release_identity(const PackageIdentity& found, const ExpectedRelease& expected) {
    // Identifier, platform and versions are checked in that order, so only the first difference is
    // reported.
    if (found.identifier != expected.identifier)
        return fail(
            refused("it is a release of " + found.identifier + ", not of " + expected.identifier));
    // A universal executable runs on each of its platforms.
    if (std::find(found.platforms.begin(), found.platforms.end(), expected.platform) ==
        found.platforms.end())
        return fail(refused("it is built for " + joined(found.platforms) + ", not for " +
                            expected.platform));
    // A version that fails to parse, on any of the three sides, is reported as a mismatch with the
    // announced version. The package version must compare exactly equal to the announced one.
    auto version = parse_semver(found.version);
    auto announced = parse_semver(expected.version);
    auto running = parse_semver(expected.running_version);
    if (!version || !announced || !running ||
        compare_versions(*version, *announced) != std::strong_ordering::equal)
        return fail(refused("it holds version " + found.version + ", but the feed announced " +
                            expected.version));
    if (!is_newer(*version, *running))
        return fail(refused("its version " + found.version + " is not newer than the running " +
                            expected.running_version));
    return success();
}

}  // namespace cpt::updates
