/*
 * Runs a local HTTPS server for tests as a Python child process. The certificates come from
 * openssl and are made once per test process in a temporary directory. The parent and the child
 * share only files in a temporary directory made per server. The parent writes routes.json, the
 * script is given requests.jsonl, which requests() parses line by line, and the script reports its
 * port through a port file. trust_test_ca points TLS clients in this process at the test CA, so
 * servers built with trusted=true verify and the others do not.
 */
#include "support/https_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace cpt::testing {
namespace {

namespace fs = std::filesystem;

fs::path make_temporary_directory(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp fills in the XXXXXX in place and creates the directory. On failure an empty path is
    // returned.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Output is discarded, and success means the shell command's status is zero.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct Certificates {
    fs::path dir;
    fs::path ca_bundle;
    fs::path leaf_cert, leaf_key;            // for 127.0.0.1 and localhost, signed by the CA
    fs::path untrusted_cert, untrusted_key;  // self-signed, for the same names
};

// Makes a CA, a leaf certificate signed by it for both loopback names with serverAuth usage, and a
// self-signed pair for the same names. A client rejects the untrusted pair only because of its
// issuer, not a name mismatch. The steps are joined with &&, so the first failure stops the rest.
// Failure is reported as a non-fatal expectation, and the paths are returned anyway.
Certificates generate_certificates() {
    Certificates certs;
    certs.dir = make_temporary_directory("cpt-test-ca-");
    certs.ca_bundle = certs.dir / "ca.pem";
    certs.leaf_cert = certs.dir / "leaf.pem";
    certs.leaf_key = certs.dir / "leaf.key";
    certs.untrusted_cert = certs.dir / "untrusted.pem";
    certs.untrusted_key = certs.dir / "untrusted.key";
    const std::string dir = certs.dir.string() + "/";
    const std::string new_key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string names = "subjectAltName=IP:127.0.0.1,DNS:localhost";
    // The signing step takes the leaf's extensions from this file through -extfile.
    std::ofstream(dir + "leaf.ext") << names << "\nbasicConstraints=CA:FALSE\n"
                                    << "extendedKeyUsage=serverAuth\n";
    const bool made =
        run("openssl req -x509" + new_key + " -keyout " + dir + "ca.key -out " + dir +
            "ca.pem -days 2 -subj '/CN=Counselport Test CA'"
            " -addext 'basicConstraints=critical,CA:TRUE'"
            " -addext 'keyUsage=critical,keyCertSign,cRLSign'") &&
        run("openssl req" + new_key + " -keyout " + dir + "leaf.key -out " + dir +
            "leaf.csr -subj /CN=127.0.0.1") &&
        run("openssl x509 -req -in " + dir + "leaf.csr -CA " + dir + "ca.pem -CAkey " + dir +
            "ca.key -CAcreateserial -out " + dir + "leaf.pem -days 2 -extfile " + dir +
            "leaf.ext") &&
        run("openssl req -x509" + new_key + " -keyout " + dir + "untrusted.key -out " + dir +
            "untrusted.pem -days 2 -subj /CN=127.0.0.1 -addext '" + names + "'");
    EXPECT_TRUE(made) << "openssl could not make the test certificates";
    return certs;
}

const Certificates& certificates() {
    // A function-local static, so the certificates are made once, on first use, and shared by
    // every server and by trust_test_ca.
    static const Certificates certs = generate_certificates();
    return certs;
}

}  // namespace

void trust_test_ca() {
    // Points clients that read SSL_CERT_FILE at the test CA and removes CURL_CA_BUNDLE. Both
    // spellings of the proxy bypass list are set so loopback requests are not sent through a
    // proxy.
    setenv("SSL_CERT_FILE", certificates().ca_bundle.c_str(), 1);
    unsetenv("CURL_CA_BUNDLE");
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
}

ServerCertificate trusted_server_certificate() {
    return {certificates().leaf_cert, certificates().leaf_key};
}

// trusted picks the CA-signed leaf pair; otherwise the self-signed pair is served.
HttpsServer::HttpsServer(bool trusted) {
    const Certificates& certs = certificates();
    dir_ = make_temporary_directory("cpt-https-server-");
    // Routes are written, and an empty requests file is made, before the child starts. The script
    // finds both in place, and requests() returns an empty list before any request arrives.
    write_routes();
    std::ofstream(dir_ / "requests.jsonl").close();

    const std::string script = std::string(CPT_SOURCE_DIR) + "/tests/support/https_server.py";
    const std::string cert = (trusted ? certs.leaf_cert : certs.untrusted_cert).string();
    const std::string key = (trusted ? certs.leaf_key : certs.untrusted_key).string();
    const std::string routes = (dir_ / "routes.json").string();
    const std::string requests = (dir_ / "requests.jsonl").string();
    const std::string port_file = (dir_ / "port").string();
    // The system interpreter starts in a fraction of the time a version-manager shim takes.
    const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    pid_ = fork();
    if (pid_ == 0) {
        execlp(python, "python3", script.c_str(), "--cert", cert.c_str(), "--key", key.c_str(),
               "--routes", routes.c_str(), "--requests", requests.c_str(), "--port-file",
               port_file.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the parent's copied atexit handlers and stdio
        // buffers.
        _exit(127);
    }

    // Polls every 20 ms for up to 20 seconds for the port file. If the child exits first, it is
    // reaped here and pid_ is set to -1, so the destructor neither signals nor waits on a reaped
    // process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(port_file) && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (fs::exists(port_file)) port_ = std::stoi(read_file(port_file));
    // When the port file never appears, port_ keeps its starting value and this expectation
    // reports it.
    EXPECT_NE(port_, 0) << "the test HTTPS server did not start";
}

// SIGTERM and then a blocking waitpid, so the child is gone before its files are removed. The
// error_code overload of remove_all does not throw.
HttpsServer::~HttpsServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void HttpsServer::set_route(const std::string& path, Route route) {
    // Every change rewrites the whole routes file from routes_.
    routes_[path] = std::move(route);
    write_routes();
}

void HttpsServer::write_routes() const {
    nlohmann::json routes = nlohmann::json::object();
    for (const auto& [path, route] : routes_) {
        routes[path] = {{"status", route.status}, {"body", route.body}, {"headers", route.headers}};
    }
    // Replaced in one step so that the server never reads a half-written file.
    std::ofstream(dir_ / "routes.json.tmp") << routes.dump();
    fs::rename(dir_ / "routes.json.tmp", dir_ / "routes.json");
}

std::string HttpsServer::url(std::string_view path) const {
    // Always uses the IP address, which the certificates name through their IP subject alternative
    // name.
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Each line is one JSON object with a path and headers. Header names are lowercased so tests look
// them up case-insensitively. Names that differ only in case collapse to the last one seen.
std::vector<RecordedRequest> HttpsServer::requests() const {
    std::vector<RecordedRequest> recorded;
    std::istringstream lines(read_file(dir_ / "requests.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const auto entry = nlohmann::json::parse(line);
        RecordedRequest request{entry.at("path").get<std::string>(), {}};
        for (const auto& [name, value] : entry.at("headers").items()) {
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[lower] = value.get<std::string>();
        }
        recorded.push_back(std::move(request));
    }
    return recorded;
}

// Binds port 0 on loopback so the kernel picks a free port, reads which one, and closes the socket
// before returning the number.
int HttpsServer::unused_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace cpt::testing
