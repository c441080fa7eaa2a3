/*
 * Tests download_package, fetch_package, parse_content_length and download_and_install against a
 * local PackageServer that serves one signed package under several route prefixes. The suite
 * builds the package, its signature and the server once, and tears them down at the end. Each test
 * collects progress in a ProgressRecord whose callbacks add up chunk sizes, keep each reported
 * total and count completions. The checks cover successful transfer, unknown sizes, failed
 * statuses, a bad signature, stalls, size caps, the HTTPS-only rule, request headers and TLS
 * trust. They also cover an install that must leave the old bundle untouched when the version
 * disagrees.
 */
#include "updates/download.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "package_fixtures.h"
#include "package_server.h"
#include "support/https_server.h"
#include "updates/download_and_install.h"
#include "updates/download_response.h"

namespace cpt::updates {
namespace {

namespace fs = std::filesystem;

// What the progress callbacks saw.
struct ProgressRecord {
    // Sum of every chunk length passed to the progress callback; it should equal the package size
    // on success.
    size_t received = 0;
    // One entry per chunk: the total the download reported alongside it, or nullopt when unknown.
    std::vector<std::optional<std::uint64_t>> totals;
    // Count of completion callbacks; 1 on success and 0 on any failure in these tests.
    int finished = 0;

    // The lambdas capture this, so the record must outlive the download that calls them.
    DownloadProgress callbacks() {
        return {[this](size_t length, std::optional<std::uint64_t> total) {
                    received += length;
                    totals.push_back(total);
                },
                [this] { ++finished; }};
    }
};

// A signed package of a few hundred kilobytes behind a local server.
class DownloadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing::trust_test_ca();
        folder_ = new testing::TempFolder();
        key_ = testing::make_signing_key(folder_->path(), "release");
        // Appends comma-separated growing numbers until the content passes 300000 bytes, so the
        // package arrives in more than one chunk.
        for (int i = 0; content_.size() < 300000; ++i) content_ += std::to_string(i * 7919) + ",";
        package_ = testing::make_package(
            {testing::folder_entry("Counselport.app/"),
             testing::file_entry("Counselport.app/bundle-identity.json",
                                 R"({"identifier": "com.counselport.desktop", )"
                                 R"("version": "0.2.0", "platform": "linux-x86_64"})"),
             testing::file_entry("Counselport.app/data", content_)});
        testing::write_file(*folder_ / "package.tar.gz", package_);
        // The one signature every download passes. other.tar.gz is later served with this same
        // signature, so it must fail verification.
        signature_ = testing::sign_file(key_, *folder_ / "package.tar.gz");
        server_ = new testing::PackageServer(folder_->path());
    }
    static void TearDownTestSuite() {
        // The server is deleted before the folder it serves files from.
        delete server_;
        delete folder_;
    }

    static Result<std::vector<unsigned char>> download(const std::string& path,
                                                       ProgressRecord& progress,
                                                       const DownloadSettings& settings = {}) {
        // Every download through this helper uses the suite's signature and public key, an empty
        // third request member, and the given settings.
        return download_package({server_->url(path), signature_, {}}, key_.public_base64,
                                progress.callbacks(), settings);
    }

    static inline testing::TempFolder* folder_ = nullptr;
    static inline testing::PackageServer* server_ = nullptr;
    static inline testing::SigningKey key_;
    static inline std::string content_;
    static inline std::string package_;
    static inline std::string signature_;
};

TEST_F(DownloadTest, HandsOverTheVerifiedPackageWithProgress) {
    ProgressRecord progress;
    const auto package = download("/files/package.tar.gz", progress);

    ASSERT_TRUE(package.ok()) << package.error();
    EXPECT_EQ(std::string(package->begin(), package->end()), package_);
    EXPECT_EQ(progress.received, package_.size());
    // With a known Content-Length every chunk reports the full package size as its total.
    EXPECT_GT(progress.totals.size(), 1u);
    for (const auto& total : progress.totals) EXPECT_EQ(total, package_.size());
    EXPECT_EQ(progress.finished, 1);
}

TEST_F(DownloadTest, AnUnreadableSizeLeavesTheTotalUnknown) {
    // Per this test's expectation, these routes give a size the client cannot use: each total must
    // be nullopt, yet the whole body still arrives.
    for (const char* path : {"/no-length/package.tar.gz", "/odd-length/package.tar.gz"}) {
        ProgressRecord progress;
        const auto package = download(path, progress);

        ASSERT_TRUE(package.ok()) << path << ": " << package.error();
        EXPECT_EQ(package->size(), package_.size()) << path;
        for (const auto& total : progress.totals) EXPECT_EQ(total, std::nullopt) << path;
        EXPECT_EQ(progress.finished, 1) << path;
    }
}

TEST_F(DownloadTest, ReportsAFailedStatusWithItsReason) {
    // Non-success statuses, 304 included, fail with the status code and reason in backticks before
    // any progress is reported.
    const std::pair<const char*, const char*> cases[] = {
        {"/files/missing.tar.gz", "`Download request failed with status: 404 Not Found`"},
        {"/status/500", "`Download request failed with status: 500 Internal Server Error`"},
        {"/status/304", "`Download request failed with status: 304 Not Modified`"},
    };
    for (const auto& [path, message] : cases) {
        ProgressRecord progress;
        const auto package = download(path, progress);
        ASSERT_FALSE(package.ok()) << path;
        EXPECT_EQ(package.error(), message);
        EXPECT_EQ(progress.received, 0u) << path;
        EXPECT_EQ(progress.finished, 0) << path;
    }
}

TEST_F(DownloadTest, HandsOverNothingThatFailsItsSignature) {
    // Appending bytes keeps the file served but breaks the signature, so nothing may be handed
    // over.
    testing::write_file(*folder_ / "other.tar.gz", package_ + "appended");
    ProgressRecord progress;
    const auto package = download("/files/other.tar.gz", progress);
    ASSERT_FALSE(package.ok());
    EXPECT_EQ(package.error(), "The signature verification failed");
}

TEST_F(DownloadTest, EndsADownloadThatStalls) {
    ProgressRecord progress;
    DownloadSettings settings;
    // A one-second stall limit keeps the test short; the error must mention "too slow", and
    // completion is never reported.
    settings.limits.stall_limit = std::chrono::seconds(1);
    const auto package = download("/stall/package.tar.gz", progress, settings);
    ASSERT_FALSE(package.ok());
    EXPECT_NE(package.error().find("too slow"), std::string::npos) << package.error();
    EXPECT_EQ(progress.finished, 0);
}

// Whatever a server sends, no more than the cap (or than it announced) is held in memory.
TEST_F(DownloadTest, RefusesAPackageBeyondItsCap) {
    // The cap is one byte below the package size: for a package of N bytes the message reads
    // "larger than N-1 bytes".
    const std::string too_large = "The update package was refused: it is larger than " +
                                  std::to_string(package_.size() - 1) + " bytes";
    const std::pair<const char*, std::string> cases[] = {
        {"/files/package.tar.gz", too_large},      // announced beyond the cap: nothing is read
        {"/no-length/package.tar.gz", too_large},  // found beyond the cap while reading
        {"/endless/package.tar.gz", too_large},
    };
    for (const auto& [path, message] : cases) {
        ProgressRecord progress;
        DownloadSettings settings;
        settings.size_limit = package_.size() - 1;
        const auto package = download(path, progress, settings);
        ASSERT_FALSE(package.ok()) << path;
        EXPECT_EQ(package.error(), message) << path;
        // In each case less than the whole package is received, and no completion is reported.
        EXPECT_LT(progress.received, package_.size()) << path;
        EXPECT_EQ(progress.finished, 0) << path;
    }
    // The default cap is generous, but an endless body still ends at it.
    ProgressRecord progress;
    DownloadSettings settings;
    // 8 MiB is 8388608 bytes; an endless body must fail without progress passing that figure.
    settings.size_limit = 8 * 1024 * 1024;
    const auto endless = download("/endless/package.tar.gz", progress, settings);
    ASSERT_FALSE(endless.ok());
    EXPECT_LE(progress.received, settings.size_limit);
}

TEST_F(DownloadTest, SpeaksOnlyHttpsRedirectsIncluded) {
    const std::string plain = "http://" + server_->url("/files/package.tar.gz").substr(8);
    for (const std::string& url : {plain, server_->url("/to-http/package.tar.gz")}) {
        const auto package = download_package({url, signature_, {}}, key_.public_base64, {});
        ASSERT_FALSE(package.ok()) << url;
        EXPECT_EQ(package.error(), kHttpsOnlyMessage) << url;
    }
}

TEST_F(DownloadTest, ReportsTheHttpClientsMessageWhenNoServerAnswers) {
    ProgressRecord progress;
    // unused_port gives a port with no listener, so the client's own error, which names the host,
    // is passed on.
    const auto package = download_package(
        {"https://127.0.0.1:" + std::to_string(testing::HttpsServer::unused_port()) + "/p",
         signature_,
         {}},
        key_.public_base64, progress.callbacks());
    ASSERT_FALSE(package.ok());
    EXPECT_NE(package.error().find("127.0.0.1"), std::string::npos) << package.error();
}

TEST_F(DownloadTest, SendsTheHeadersAndAcceptsBinaryUnlessToldOtherwise) {
    const std::pair<HttpHeaders, const char*> cases[] = {
        {{{"X-Channel", "beta"}}, "application/octet-stream"},
        {{{"accept", "application/x-gzip"}}, "application/x-gzip"},
    };
    for (const auto& [headers, accept] : cases) {
        // /headers answers with the request headers as JSON. Without a caller Accept,
        // application/octet-stream is sent; a caller's "accept" in any case replaces it.
        const auto body = fetch_package(server_->url("/headers"), headers, {}, {});
        ASSERT_TRUE(body.ok()) << body.error();
        const auto sent = nlohmann::json::parse(std::string(body->begin(), body->end()));
        // The two value lookups accept either spelling of the Accept header name.
        EXPECT_EQ(sent.value("Accept", sent.value("accept", "")), accept);
        EXPECT_EQ(sent["User-Agent"], DownloadSettings{}.user_agent);
    }
}

TEST(DownloadHeaders, RefusesHeadersThatCouldSplitTheRequest) {
    // A CRLF in a value and a space in a name are both refused, and the error names the header.
    for (const auto& header : {HttpHeader{"X-A", "a\r\nX-B: b"}, HttpHeader{"X A", "a"}}) {
        const auto body = fetch_package("https://127.0.0.1:9/", {header}, {}, {});
        ASSERT_FALSE(body.ok());
        EXPECT_NE(body.error().find(header.name), std::string::npos) << body.error();
    }
}

TEST(DownloadTls, VerifiesTheServersCertificate) {
    testing::trust_test_ca();
    testing::HttpsServer trusted;
    trusted.set_route("/p", {200, "package bytes", {}});
    const auto body = fetch_package(trusted.url("/p"), {}, {}, {});
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(std::string(body->begin(), body->end()), "package bytes");

    // A server built with false, here called self-signed, must not be accepted.
    testing::HttpsServer self_signed(false);
    self_signed.set_route("/p", {200, "package bytes", {}});
    EXPECT_FALSE(fetch_package(self_signed.url("/p"), {}, {}, {}).ok());
}

TEST(ContentLength, IsKnownOnlyForAPlainUnsigned64BitNumber) {
    // Only plain decimal digits with an optional leading plus count. 18446744073709551615 is the
    // largest value, and one more overflows to nullopt; a sign, inner space, empty text or
    // non-ASCII bytes are also rejected.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"1234", 1234},
        {"+12", 12},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"12x", std::nullopt},
        {"-1", std::nullopt},
        {"1 2", std::nullopt},
        {"", std::nullopt},
        {"\xd9\xa1", std::nullopt},
    };
    for (const auto& [value, length] : cases)
        EXPECT_EQ(parse_content_length(value), length) << value;
}

TEST_F(DownloadTest, DownloadAndInstallReplacesTheBundle) {
    testing::TempFolder apps;
    testing::write_file(apps / "Counselport.app/data", "old");
    ProgressRecord progress;
    InstallSettings install;
    install.log = [](auto, auto, auto) {};

    // The second member of the release description is the version the feed announced. It matches
    // the 0.2.0 in the package's identity file, so the install proceeds.
    const auto outcome = download_and_install(
        {server_->url("/files/package.tar.gz"), signature_, {}}, key_.public_base64,
        {"com.counselport.desktop", "0.2.0", "linux-x86_64", "0.1.0"}, apps / "Counselport.app",
        progress.callbacks(), {}, install);

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // The old "old" data is replaced by the package content.
    EXPECT_EQ(testing::read_file(apps / "Counselport.app/data"), content_);
    EXPECT_EQ(progress.finished, 1);
}

TEST_F(DownloadTest, DownloadAndInstallRefusesAPackageThatIsNotTheAnnouncedRelease) {
    testing::TempFolder apps;
    testing::write_file(apps / "Counselport.app/data", "old");
    const auto before = testing::folder_tree(apps.path());
    InstallSettings install;
    install.log = [](auto, auto, auto) {};

    // The feed announced 9.9.9; the validly signed package is 0.2.0.
    const auto outcome = download_and_install(
        {server_->url("/files/package.tar.gz"), signature_, {}}, key_.public_base64,
        {"com.counselport.desktop", "9.9.9", "linux-x86_64", "0.1.0"}, apps / "Counselport.app", {},
        {}, install);

    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "The update package was refused: it holds version 0.2.0, but the feed announced "
              "9.9.9");
    // The version mismatch is caught after a valid signature, and the installed tree is left
    // exactly as it was.
    EXPECT_EQ(testing::folder_tree(apps.path()), before);
}

}  // namespace
}  // namespace cpt::updates
