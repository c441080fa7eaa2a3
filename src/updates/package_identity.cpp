#include "updates/package_identity.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>

#include "updates/archive.h"
#include "updates/semver.h"

namespace cpt::updates {
namespace {

constexpr char kRefused[] = "The update package was refused: ";

struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

bool is_identity_entry(const char* raw_path) {
    if (raw_path == nullptr) return false;
    auto destination = package_entry_destination(raw_path);
    return destination && *destination && **destination == kBundleIdentityFileName;
}

Result<std::string> read_entry_text(archive* reader, archive_entry* entry) {
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr)
        return fail(std::string(kRefused) + "its bundle-identity.json is not a plain file");
    if (!archive_entry_size_is_set(entry) ||
        archive_entry_size(entry) > static_cast<la_int64_t>(kBundleIdentityMaxBytes))
        return fail(std::string(kRefused) + "its bundle-identity.json is too large");
    std::string text(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
    for (std::size_t filled = 0; filled < text.size();) {
        const la_ssize_t got =
            archive_read_data(reader, text.data() + filled, text.size() - filled);
        if (got <= 0)
            return fail(std::string(kRefused) + "its bundle-identity.json cannot be read");
        filled += static_cast<std::size_t>(got);
    }
    return text;
}

}  // namespace

Result<BundleIdentity> read_package_identity(std::span<const unsigned char> package) {
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    if (!reader) return fail("Could not start reading the update package");
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK)
        return fail(std::string(kRefused) + "it is not a gzip tar archive");

    std::optional<std::string> text;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) >= ARCHIVE_WARN &&
           status != ARCHIVE_EOF) {
        if (!is_identity_entry(archive_entry_pathname(entry))) continue;
        // The last of two copies would win when unpacked; only one may exist.
        if (text) return fail(std::string(kRefused) + "it holds bundle-identity.json twice");
        auto read = read_entry_text(reader.get(), entry);
        if (!read) return Error{read.error()};
        text = std::move(*read);
    }
    if (status != ARCHIVE_EOF) return fail(std::string(kRefused) + "it is damaged");
    if (!text) return fail(std::string(kRefused) + "it holds no bundle-identity.json");
    auto identity = parse_bundle_identity(*text);
    if (!identity) return fail(std::string(kRefused) + identity.error());
    return identity;
}

Result<void> check_release_identity(const BundleIdentity& found, const ExpectedRelease& expected) {
    if (found.identifier != expected.identifier)
        return fail(std::string(kRefused) + "it is a release of " + found.identifier + ", not of " +
                    expected.identifier);
    if (found.platform != expected.platform)
        return fail(std::string(kRefused) + "it is built for " + found.platform + ", not for " +
                    expected.platform);
    auto version = parse_semver(found.version);
    auto announced = parse_semver(expected.version);
    auto running = parse_semver(expected.running_version);
    if (!version || !announced || !running ||
        compare_versions(*version, *announced) != std::strong_ordering::equal)
        return fail(std::string(kRefused) + "it holds version " + found.version +
                    ", but the feed announced " + expected.version);
    if (!is_newer(*version, *running))
        return fail(std::string(kRefused) + "its version " + found.version +
                    " is not newer than the running " + expected.running_version);
    return success();
}

}  // namespace cpt::updates
