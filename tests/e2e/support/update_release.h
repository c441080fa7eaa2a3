#pragma once

// What the update tests need besides the shell's session: a release server with its own test
// CA, minisign keys, installed copies of the test executable, releases made by the release tool,
// hand-made packages, and a fingerprint of a folder to show that nothing in it changed.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/process.h"

namespace cpt::e2e {

// The executable the update tests install: the shell that reads "test-overrides.json" beside
// itself and can pause an install at a named step.
std::filesystem::path test_executable();

// The platform key of this machine in a release manifest.
std::string this_platform_key();

// An HTTPS server on 127.0.0.1 for the files of one folder, with a certificate from a test CA
// made for it (see release_server.py for what it answers).
class ReleaseServer {
  public:
    // Serves `root`; keeps its certificates and records in `work`.
    ReleaseServer(const std::filesystem::path& root, const std::filesystem::path& work);
    ~ReleaseServer();
    ReleaseServer(const ReleaseServer&) = delete;
    ReleaseServer& operator=(const ReleaseServer&) = delete;

    // "https://127.0.0.1:<port>" followed by `path`.
    std::string url(std::string_view path) const;
    // The certificate bundle a client must trust to reach this server.
    const std::filesystem::path& ca_bundle() const { return ca_bundle_; }
    struct Request {
        std::string path;  // with its query
        std::string user_agent;
    };
    // Every request so far, in order.
    std::vector<Request> requests() const;
    // Holds requests for the file `name` until release() of the same name.
    void hold(const std::string& name);
    void release(const std::string& name);

  private:
    std::filesystem::path root_;
    std::filesystem::path ca_bundle_;
    std::filesystem::path record_;
    std::unique_ptr<Process> server_;
    int port_ = 0;
};

// A local port on which nothing listens.
int closed_port();

// A minisign key pair without a password, as `minisign -G -W` makes it.
struct SigningKey {
    std::filesystem::path secret_file;
    std::filesystem::path public_file;
    // What the updater's configuration carries: base64 of the public key file.
    std::string public_base64;
};
SigningKey make_signing_key(const std::filesystem::path& folder);

// The signature text of a manifest for `file`: base64 of its minisign signature file.
std::string sign(const std::filesystem::path& file, const SigningKey& key);

// Makes `bundle` an installed copy of the test executable that reports `version` and uses
// `updater` (endpoints and public key) as its updater section, with the identity file that
// marks the folder as the application's bundle.
void install_test_bundle(const std::filesystem::path& bundle, const std::string& version,
                         const nlohmann::json& updater);

// The three files of a release made by tools/release/release.sh.
struct Release {
    std::filesystem::path package;
    std::filesystem::path manifest;
    nlohmann::json manifest_json() const;
    void write_manifest(const nlohmann::json& manifest) const;
};
// `platform` and `identifier` are what the release tool writes into the package's identity
// file (the identifier by default: the product's own).
Release make_release(const std::filesystem::path& bundle, const std::string& version,
                     const SigningKey& key, const std::filesystem::path& out_folder,
                     const std::string& base_url, const std::string& platform = this_platform_key(),
                     const std::string& identifier = "");

// One entry of a hand-made package: a file (with content), a folder, or a symbolic link (whose
// target is `content`).
struct PackageEntry {
    enum class Kind { File, Folder, Symlink };
    Kind kind;
    std::string path;
    std::string content;
};
// Writes a gzip-compressed tar archive of `entries`, in order, as they are given.
void write_package(const std::filesystem::path& file, const std::vector<PackageEntry>& entries);

// Every file, folder and link under `root` with a digest of its content (links: their target),
// so that two fingerprints differ when anything under `root` was added, removed or changed.
std::map<std::string, std::string> fingerprint(const std::filesystem::path& root);

// How many lines of `text` contain `needle`.
int count_lines_with(const std::string& text, std::string_view needle);

}  // namespace cpt::e2e
