/*
 * Test helpers that put real artifacts on disk or in memory. TempFolder gives a suite a fresh
 * folder, and make_signing_key and sign_file run the minisign command inside it and return the
 * base64 texts the updater consumes. make_package turns a list of PackageEntry values into gzip
 * tar bytes in memory, and folder_tree and folder_names read a folder back so tests can compare
 * it. The command helpers need minisign on the shell's path and report failure through gtest
 * expectations, not exceptions, so a test goes on with whatever text was read.
 */
#pragma once

// Helpers for tests of the update package: temporary folders, minisign keys and signatures made
// by the real `minisign` command, gzip tar packages built with libarchive's writer, and a view
// of a folder tree to compare installs with.

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace cpt::testing {

namespace fs = std::filesystem;

// Owns a fresh folder under the system temporary folder and removes it, with everything in it,
// when destroyed.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, which is why the name is held in a
        // writable std::string.
        std::string name = (fs::temp_directory_path() / "cpt-package-test-XXXXXX").string();
        // A failure marks the running test as failed instead of throwing.
        if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        // canonical makes the path absolute with links resolved, so the folder's own path holds no
        // symbolic link.
        path_ = fs::canonical(name);
    }
    ~TempFolder() {
        std::error_code ignored;
        // Owner permissions are added back to the top folder first so that remove_all is not
        // blocked by a test that took them away; the error_code overloads keep the destructor from
        // throwing.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    // Copying is forbidden because each copy's destructor would remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    // Joins a name below the folder, as in *folder_ / "package.tar.gz".
    fs::path operator/(const fs::path& name) const { return path_ / name; }

  private:
    fs::path path_;
};

inline void write_file(const fs::path& path, std::string_view content) {
    // Creates any missing parent folders first; binary mode writes bytes such as newlines
    // unchanged, and the temporary stream is flushed and closed at the end of the statement.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte in binary mode; a file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string base64_of(std::string_view bytes) {
    // sodium_base64_ENCODED_LEN counts the terminating zero: 3 bytes need 4 characters plus 1, and
    // empty input gives 1, which the resize below turns into an empty result.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

// The span points into the string's storage, so it is valid only while that string lives and stays
// unchanged.
inline std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A key pair made by `minisign -G -W` (no password), as the release tooling uses it.
struct SigningKey {
    fs::path secret_file;
    fs::path public_file;
    // What the build configuration carries: base64 of the public key file.
    std::string public_base64;
};

inline SigningKey make_signing_key(const fs::path& folder, const std::string& name) {
    // public_base64 stays empty until the command has written the public key file.
    SigningKey key{folder / (name + ".key"), folder / (name + ".pub"), ""};
    // Paths are wrapped in single quotes for the shell, -W skips the password, and all output is
    // discarded, so the exit status is the only sign of failure.
    const std::string command = "minisign -G -W -p '" + key.public_file.string() + "' -s '" +
                                key.secret_file.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    key.public_base64 = base64_of(read_file(key.public_file));
    return key;
}

// Signs a file with `minisign -S` (prehashed unless legacy) and returns what the release
// manifest carries: base64 of the signature file.
inline std::string sign_file(const SigningKey& key, const fs::path& file, bool legacy = false) {
    // The signature goes next to the file with a .minisig suffix, so signing the same file again
    // overwrites it; each call returns its text before the next one runs.
    const fs::path signature = file.string() + ".minisig";
    // -l selects the legacy form, -m names the file to sign, -x names the output file and -t sets
    // the trusted comment.
    const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                                key.secret_file.string() + "' -m '" + file.string() + "' -x '" +
                                signature.string() +
                                "' -t 'counselport test release' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return base64_of(read_file(signature));
}

// One tar entry, described by its kind, path, payload and permission bits.
struct PackageEntry {
    enum class Kind { File, Folder, Symlink, Hardlink };
    std::string path;
    Kind kind = Kind::File;
    // The content of a file, or the target of a link.
    std::string data;
    int mode = 0644;
};

// Each helper gives its kind the usual mode: 0755 for folders, 0777 for symlinks, and 0644 for
// hardlinks and for files unless another mode is given.
inline PackageEntry file_entry(std::string path, std::string content, int mode = 0644) {
    return {std::move(path), PackageEntry::Kind::File, std::move(content), mode};
}
inline PackageEntry folder_entry(std::string path) {
    return {std::move(path), PackageEntry::Kind::Folder, "", 0755};
}
inline PackageEntry symlink_entry(std::string path, std::string target) {
    return {std::move(path), PackageEntry::Kind::Symlink, std::move(target), 0777};
}
inline PackageEntry hardlink_entry(std::string path, std::string target) {
    return {std::move(path), PackageEntry::Kind::Hardlink, std::move(target), 0644};
}

// A gzip-compressed tar archive of the entries, exactly as given (hostile paths included).
inline std::string make_package(const std::vector<PackageEntry>& entries) {
    std::string output;
    // The writer is freed when the function returns, after archive_write_close has already flushed
    // everything.
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                   archive_write_free);
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    // libarchive calls the write callback with each block it produces, and the callback appends
    // the block to output, passed in as the context; returning the full size tells libarchive
    // every byte was taken.
    archive_write_open(
        writer.get(), &output, nullptr,
        [](archive*, void* context, const void* data, size_t size) -> la_ssize_t {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
            return static_cast<la_ssize_t>(size);
        },
        nullptr);
    for (const auto& item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        // Paths are stored exactly as given, so tests can build packages with dot segments,
        // doubled slashes or duplicate entries.
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        archive_entry_set_perm(entry.get(), item.mode);
        switch (item.kind) {
            case PackageEntry::Kind::File:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                // Only plain files get a size, and only they have data written after the header;
                // folders, symlinks and hardlinks are header-only.
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.data.size()));
                break;
            case PackageEntry::Kind::Folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case PackageEntry::Kind::Symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), item.data.c_str());
                break;
            case PackageEntry::Kind::Hardlink:
                // A hardlink is written as a regular-file entry whose hardlink field names its
                // target.
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), item.data.c_str());
                break;
        }
        // A refused header fails the test and names the entry, but the remaining entries are still
        // written.
        EXPECT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK) << item.path;
        if (item.kind == PackageEntry::Kind::File) {
            archive_write_data(writer.get(), item.data.data(), item.data.size());
        }
    }
    // Closing flushes the remaining compressed bytes, including the gzip trailer, into output
    // before it is returned.
    archive_write_close(writer.get());
    return output;
}

// Every path below the folder with what it is: file content, "<folder>", or "-> target".
inline std::map<std::string, std::string> folder_tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    // A missing root gives an empty map instead of an exception from the iterator.
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Keys are paths relative to root, such as "a/b.txt", and the map keeps them sorted.
        const std::string relative = entry.path().lexically_relative(root).string();
        // Symlinks are checked first, so a link to a folder is recorded as "-> target"; the
        // iterator does not follow links by default, so nothing inside the link is listed.
        if (entry.is_symlink()) {
            tree[relative] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[relative] = "<folder>";
        } else {
            // Everything else is recorded by its full content.
            tree[relative] = read_file(entry.path());
        }
    }
    return tree;
}

// The names directly inside a folder.
inline std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes comparisons independent of directory order; a missing folder makes the
    // iterator throw.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cpt::testing
