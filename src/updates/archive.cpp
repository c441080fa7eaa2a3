#include "updates/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace cpt::updates {
namespace fs = std::filesystem;
namespace {

constexpr size_t kReadBufferSize = 32 * 1024;

// libarchive's own guards, on top of the checks below: no "..", no writing through a symbolic
// link. Its absolute-path guard cannot be used because entries are written to absolute paths
// below the extraction folder; absolute entry names are refused by package_entry_destination.
constexpr int kWriteFlags =
    ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

// Hands the in-memory package to the decompressor in slices of the read-buffer size.
struct MemorySource {
    std::span<const unsigned char> package;
    size_t offset = 0;
};

la_ssize_t read_next_slice(archive*, void* context, const void** buffer) {
    auto& source = *static_cast<MemorySource*>(context);
    const size_t length = std::min(kReadBufferSize, source.package.size() - source.offset);
    *buffer = source.package.data() + source.offset;
    source.offset += length;
    return static_cast<la_ssize_t>(length);
}

std::string outside_message(std::string_view entry_path) {
    return "The update package was refused: its entry `" + std::string(entry_path) +
           "` points outside the package folder";
}

std::string library_message(archive* a, std::string_view fallback) {
    const char* text = archive_error_string(a);
    return text != nullptr ? std::string(text) : std::string(fallback);
}

bool is_within(const fs::path& path, const fs::path& folder) {
    const auto [folder_end, path_end] =
        std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folder_end == folder.end();
}

// A relative symbolic-link target, followed by its text alone from the link's folder, must not
// climb above the package folder. Targets through other links are checked once everything is
// unpacked (find_link_leaving).
bool target_stays_inside(const fs::path& link_destination, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    const fs::path link_folder = link_destination.parent_path();
    std::vector<fs::path> folders(link_folder.begin(), link_folder.end());
    for (const auto& part : fs::path(target)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (folders.empty()) return false;
            folders.pop_back();
        } else {
            folders.push_back(part);
        }
    }
    return true;
}

// Every symbolic link of the unpacked tree, resolved through the links it passes, must end
// inside the folder; otherwise the new bundle could reach files of the user.
Result<void> find_link_leaving(const fs::path& root) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_symlink(error)) continue;
        const fs::path link = it->path();
        const fs::path target = fs::read_symlink(link, error);
        if (error) break;
        const fs::path resolved = fs::weakly_canonical(link.parent_path() / target, error);
        if (error || target.is_absolute() || !is_within(resolved, root)) {
            return fail(outside_message(link.lexically_relative(root).string()));
        }
    }
    if (error) return fail("Could not check the unpacked update: " + error.message());
    return success();
}

bool is_supported_kind(archive_entry* entry) {
    if (archive_entry_hardlink(entry) != nullptr) return true;
    const auto kind = archive_entry_filetype(entry);
    return kind == AE_IFREG || kind == AE_IFDIR || kind == AE_IFLNK;
}

Result<void> copy_entry_data(archive* reader, archive* writer) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return success();
        if (status < ARCHIVE_WARN) return fail(library_message(reader, "Damaged update package"));
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
            return fail(library_message(writer, "Could not write the update"));
        }
    }
}

// Points the entry (and its hard-link target) at their places below the extraction folder.
Result<bool> place_entry(archive_entry* entry, const fs::path& root) {
    const char* raw_path = archive_entry_pathname(entry);
    const std::string entry_path = raw_path != nullptr ? raw_path : "";
    CPT_TRY(auto destination, package_entry_destination(entry_path));
    if (!destination) return false;
    if (!is_supported_kind(entry)) {
        return fail("The update package was refused: its entry `" + entry_path +
                    "` is neither a file, a folder nor a link");
    }
    if (const char* hard_link = archive_entry_hardlink(entry); hard_link != nullptr) {
        auto link_destination = package_entry_destination(hard_link);
        if (!link_destination || !*link_destination) return fail(outside_message(entry_path));
        archive_entry_set_hardlink(entry, (root / **link_destination).c_str());
    }
    if (archive_entry_filetype(entry) == AE_IFLNK) {
        const char* target = archive_entry_symlink(entry);
        if (target == nullptr || !target_stays_inside(*destination, target)) {
            return fail(outside_message(entry_path));
        }
    }
    archive_entry_set_pathname(entry, (root / *destination).c_str());
    return true;
}

}  // namespace

Result<std::optional<fs::path>> package_entry_destination(std::string_view entry_path) {
    if (entry_path.empty() || entry_path.front() == '/') return fail(outside_message(entry_path));
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= entry_path.size()) {
        const size_t end = std::min(entry_path.find('/', start), entry_path.size());
        const std::string_view part = entry_path.substr(start, end - start);
        if (part == "..") return fail(outside_message(entry_path));
        // A leading "./" counts as the first component, as tar writes it for "-C folder .".
        if (!part.empty() && (part != "." || start == 0)) parts.push_back(part);
        start = end + 1;
    }
    if (parts.size() < 2) return std::optional<fs::path>();
    fs::path destination;
    for (auto part = parts.begin() + 1; part != parts.end(); ++part) destination /= *part;
    return std::optional<fs::path>(destination);
}

Result<void> extract_package(std::span<const unsigned char> package, const fs::path& destination) {
    std::error_code error;
    // A folder path free of symbolic links lets libarchive's link guard check every
    // component (the system's temporary folder is itself a link on some systems).
    const fs::path root = fs::canonical(destination, error);
    if (error) return fail("Could not open the extraction folder: " + error.message());

    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer) return fail("Could not start unpacking the update");
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_write_disk_set_options(writer.get(), kWriteFlags);

    MemorySource source{package};
    if (archive_read_open(reader.get(), &source, nullptr, read_next_slice, nullptr) != ARCHIVE_OK) {
        return fail(library_message(reader.get(), "The update package is not a gzip tar archive"));
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) >= ARCHIVE_WARN &&
           status != ARCHIVE_EOF) {
        CPT_TRY(auto placed, place_entry(entry, root));
        if (!placed) continue;
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
            return fail(library_message(writer.get(), "Could not write the update"));
        }
        CPT_TRY_VOID(copy_entry_data(reader.get(), writer.get()));
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            return fail(library_message(writer.get(), "Could not write the update"));
        }
    }
    if (status != ARCHIVE_EOF) return fail(library_message(reader.get(), "Damaged update package"));
    // Folder times and modes are set on close, after their contents are written.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
        return fail(library_message(writer.get(), "Could not write the update"));
    }
    return find_link_leaving(root);
}

}  // namespace cpt::updates
