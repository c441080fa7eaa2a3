/*
 * Helpers for update tests that drive external tools through the shell and libarchive. run()
 * executes shell command lines, appends their output to a log and throws with that log on failure.
 * ReleaseServer makes a CA and a leaf certificate with openssl, then starts release_server.py and
 * talks to it through files: a request record it reads and .hold markers it writes. Signing keys
 * and signatures come from minisign. Releases come from the release tool. Hand-made packages are
 * written with libarchive. fingerprint() gives a comparable snapshot of a folder tree.
 */
#include "e2e/support/update_release.h"

#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace cpt::e2e {

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    // Single-quote shell quoting: each ' becomes '\'', so it's turns into 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command line of the test's own making; its output goes to `log`.
void run(const std::string& command, const fs::path& log) {
    // Braces group the whole command, so output from every part, redirections included, lands in
    // the log. Any non-zero exit throws with the log attached.
    const std::string line = "{ " + command + "; } >>" + quoted(log.string()) + " 2>&1";
    if (std::system(line.c_str()) != 0)
        throw std::runtime_error("failed: " + command + "\n" + read_file(log));
}

std::string base64_of_file(const fs::path& file, const fs::path& log) {
    const fs::path out = file.string() + ".b64";
    // -w0 turns off line wrapping, so the result is one unbroken line.
    run("base64 -w0 " + quoted(file.string()) + " > " + quoted(out.string()), log);
    return read_file(out);
}

}  // namespace

fs::path test_executable() {
    // Built beside the shipped executable.
    return fs::path(CPT_E2E_EXECUTABLE).parent_path() / "counselport-desktop-test";
}

std::string this_platform_key() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__arm__)
    return "linux-arm";
#else
    return "linux-x86";
#endif
}

ReleaseServer::ReleaseServer(const fs::path& root, const fs::path& work)
    : root_(root), ca_bundle_(work / "ca.pem"), record_(work / "release-requests.txt") {
    fs::create_directories(work);
    const fs::path log = work / "openssl.log";
    const std::string dir = work.string() + "/";
    const std::string new_key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    write_file(work / "leaf.ext",
               "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
               "extendedKeyUsage=serverAuth\n");
    // First a self-signed CA that may sign certificates. Then a leaf key and request, signed by
    // that CA. -nodes leaves the keys unencrypted so the server can load them without a password.
    run("openssl req -x509" + new_key + " -keyout " + dir + "ca.key -out " + dir +
            "ca.pem -days 2 -subj '/CN=Counselport Update Test CA'"
            " -addext 'basicConstraints=critical,CA:TRUE'"
            " -addext 'keyUsage=critical,keyCertSign,cRLSign'",
        log);
    run("openssl req" + new_key + " -keyout " + dir + "leaf.key -out " + dir +
            "leaf.csr -subj /CN=127.0.0.1",
        log);
    run("openssl x509 -req -in " + dir + "leaf.csr -CA " + dir + "ca.pem -CAkey " + dir +
            "ca.key -CAcreateserial -out " + dir + "leaf.pem -days 2 -extfile " + dir + "leaf.ext",
        log);
    // Starts the record empty, so requests() gives nothing rather than reading a missing file.
    write_file(record_, "");

    // The server gets only PATH, none of the test's environment.
    std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"}};
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/python3", CPT_E2E_SUPPORT_DIR "/release_server.py",
                                 "--root", root.string(), "--cert", dir + "leaf.pem", "--key",
                                 dir + "leaf.key", "--record", record_.string()},
        env, fs::path(), work / "release-server.err");
    const std::string port = server_->read_line();
    if (port.empty()) throw std::runtime_error("the release server did not start");
    port_ = std::stoi(port);
}

ReleaseServer::~ReleaseServer() = default;

std::string ReleaseServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<ReleaseServer::Request> ReleaseServer::requests() const {
    std::vector<Request> requests;
    std::istringstream lines(read_file(record_));
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        // Each record line is "path<TAB>user agent". A line with no tab becomes a path with an
        // empty user agent.
        requests.push_back(
            {line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1)});
    }
    return requests;
}

void ReleaseServer::hold(const std::string& name) {
    write_file(root_ / (name + ".hold"), "");
}

void ReleaseServer::release(const std::string& name) {
    // fs::remove returns false for a name that is not held, so releasing it does nothing.
    fs::remove(root_ / (name + ".hold"));
}

int closed_port() {
    // A port the system just handed out and took back again; nothing listens on it.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 makes the kernel pick a free port, and getsockname reads it back. Closing
    // the socket frees it again.
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

SigningKey make_signing_key(const fs::path& folder) {
    fs::create_directories(folder);
    SigningKey key{folder / "release.key", folder / "release.pub", ""};
    // -W makes the secret key without a password and -f overwrites an existing pair, so the folder
    // can be reused.
    run("minisign -G -W -f -s " + quoted(key.secret_file.string()) + " -p " +
            quoted(key.public_file.string()),
        folder / "minisign.log");
    key.public_base64 = base64_of_file(key.public_file, folder / "minisign.log");
    return key;
}

std::string sign(const fs::path& file, const SigningKey& key) {
    const fs::path signature = file.string() + ".minisig";
    const fs::path log = key.secret_file.parent_path() / "minisign.log";
    run("minisign -S -s " + quoted(key.secret_file.string()) + " -m " + quoted(file.string()) +
            " -x " + quoted(signature.string()),
        log);
    return base64_of_file(signature, log);
}

void install_test_bundle(const fs::path& bundle, const std::string& version,
                         const nlohmann::json& updater) {
    fs::create_directories(bundle);
    const fs::path executable = bundle / test_executable().filename();
    fs::copy_file(test_executable(), executable, fs::copy_options::overwrite_existing);
    fs::permissions(executable, fs::perms(0755));
    // The overrides hold the reported version and the updater section, pretty-printed.
    write_file(bundle / "test-overrides.json",
               nlohmann::json{{"version", version}, {"updater", updater}}.dump(2) + "\n");
    // In the release tool's own form, so that a bundle and the release made of it compare equal.
    write_file(bundle / "bundle-identity.json",
               "{\"identifier\": \"com.counselport.desktop\", \"version\": \"" + version +
                   "\", \"platform\": \"" + this_platform_key() + "\"}\n");
}

nlohmann::json Release::manifest_json() const {
    // Throws if the manifest is not valid JSON.
    return nlohmann::json::parse(read_file(manifest));
}

void Release::write_manifest(const nlohmann::json& content) const {
    write_file(manifest, content.dump(2) + "\n");
}

Release make_release(const fs::path& bundle, const std::string& version, const SigningKey& key,
                     const fs::path& out_folder, const std::string& base_url,
                     const std::string& platform, const std::string& identifier) {
    fs::create_directories(out_folder);
    const fs::path log = out_folder.parent_path() / "release-tool.log";
    // The identifier flag is left out when empty, so the tool uses its own default. The tool's
    // output goes to release-tool.log beside out_folder.
    run(std::string(CPT_E2E_SUPPORT_DIR "/../../../tools/release/release.sh") + " --platform " +
            quoted(platform) + (identifier.empty() ? "" : " --identifier " + quoted(identifier)) +
            " " + quoted(bundle.string()) + " " + version + " " + quoted(key.secret_file.string()) +
            " " + quoted(out_folder.string()) + " " + quoted(base_url),
        log);
    // For example, bundle /tmp/b/app with version 1.2.0 gives out_folder/app-1.2.0.tar.gz and
    // out_folder/latest.json.
    return {out_folder / (bundle.filename().string() + "-" + version + ".tar.gz"),
            out_folder / "latest.json"};
}

void write_package(const fs::path& file, const std::vector<PackageEntry>& entries) {
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    if (archive_write_open_filename(writer, file.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(writer));
    for (const auto& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.c_str());
        switch (item.kind) {
            case PackageEntry::Kind::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_perm(entry, 0644);
                // The size must be in the header before the data is written. Folders and links
                // carry no data.
                archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
                break;
            case PackageEntry::Kind::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                archive_entry_set_perm(entry, 0755);
                break;
            case PackageEntry::Kind::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_perm(entry, 0777);
                archive_entry_set_symlink(entry, item.content.c_str());
                break;
        }
        archive_write_header(writer, entry);
        if (item.kind == PackageEntry::Kind::File)
            archive_write_data(writer, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

std::map<std::string, std::string> fingerprint(const fs::path& root) {
    std::map<std::string, std::string> digests;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // Links are checked first because is_directory() follows them, which would show a link to
        // a folder as a folder.
        if (entry.is_symlink()) {
            digests[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            digests[name] = "<folder>";
        } else {
            const std::string content = read_file(entry.path());
            // A file's digest is its size and std::hash of its bytes. For example, "abc" gives
            // "3:" followed by that hash.
            digests[name] = std::to_string(content.size()) + ":" +
                            std::to_string(std::hash<std::string>{}(content));
        }
    }
    return digests;
}

int count_lines_with(const std::string& text, std::string_view needle) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(needle) != std::string::npos) ++count;
    return count;
}

}  // namespace cpt::e2e
