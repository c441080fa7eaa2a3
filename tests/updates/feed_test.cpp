// The endpoint loop against a real HTTPS server on 127.0.0.1 whose certificate comes from a test
// CA that only this process trusts.

#include "updates/feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "feed_log_recorder.h"
#include "support/https_server.h"
#include "web/url.h"

namespace cpt::updates {
namespace {

using cpt::testing::FeedLogRecorder;
using cpt::testing::HttpsServer;
using logging::Level;
using nlohmann::json;

// With bundle type "app", the platform keys tried are "darwin-aarch64-app" and then
// "darwin-aarch64".
const Target kMac{"darwin", "aarch64", "app"};

// Builds a release manifest with one platforms entry under the given key, whose URL is derived
// from that key.
json manifest(const std::string& version, const std::string& platform = "darwin-aarch64") {
    return {{"version", version},
            {"notes", "Release notes"},
            {"pub_date", "2025-01-31T09:05:07Z"},
            {"platforms",
             {{platform,
               {{"url", "https://releases.example/" + platform + ".tar.gz"},
                {"signature", "c2lnbmF0dXJl"}}}}}};
}

HttpsServer::Route serving(const json& body) {
    return {200, body.dump(), {}};
}
HttpsServer::Route answering(int status, std::string body = "") {
    return {status, body, {}};
}

class FeedLoop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { cpt::testing::trust_test_ca(); }

    Result<std::optional<UpdateRecord>> check(const std::vector<std::string>& paths) {
        std::vector<std::string> endpoints;
        for (const auto& path : paths)
            endpoints.push_back(path.starts_with("https://") ? path : server_.url(path));
        updater_.endpoints = endpoints;
        return check_feed(updater_, log_.sink());
    }

    std::vector<std::string> requested_paths() const {
        std::vector<std::string> paths;
        for (const auto& request : server_.requests()) paths.push_back(request.path);
        return paths;
    }

    std::vector<std::string> errors() const {
        return log_.messages(Level::Error, kUpdaterLogTarget);
    }
    std::vector<std::string> debug_lines() const {
        return log_.messages(Level::Debug, kUpdaterLogTarget);
    }

    // A URL to a port with no listener, for connection-refused cases.
    std::string refused_endpoint() const {
        return "https://127.0.0.1:" + std::to_string(HttpsServer::unused_port()) + "/latest.json";
    }

    HttpsServer server_;
    FeedLogRecorder log_;
    // Endpoints stay empty until check fills them. The running version is 0.1.0, there is no
    // target override, and the request has no caller headers.
    Updater updater_{{}, "key",       *parse_semver("0.1.0"), kMac, "/Applications/Counselport.app",
                     {}, std::nullopt};
};

TEST_F(FeedLoop, NewerReleaseYieldsTheUpdateRecord) {
    // A leading "v" in the version is accepted and dropped, and the key with the "-app" suffix is
    // found first.
    const json served = manifest("v0.2.0", "darwin-aarch64-app");
    server_.set_route("/darwin/latest.json", serving(served));
    auto update = check({"/%7B%7Btarget%7D%7D/latest.json?current={{current_version}}&a={{arch}}"});

    ASSERT_TRUE(update.ok()) << update.error();
    ASSERT_TRUE(update->has_value());
    const UpdateRecord& record = **update;
    EXPECT_EQ(record.running_version, "0.1.0");
    EXPECT_EQ(record.version, "0.2.0");
    EXPECT_EQ(record.notes, "Release notes");
    EXPECT_EQ(record.pub_date->to_string(), "2025-01-31T09:05:07Z");
    EXPECT_EQ(record.target, "darwin");
    EXPECT_EQ(record.download_url, "https://releases.example/darwin-aarch64-app.tar.gz");
    EXPECT_EQ(record.signature, "c2lnbmF0dXJl");
    EXPECT_EQ(record.raw_manifest, served);
    EXPECT_EQ(record.bundle_path, "/Applications/Counselport.app");

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The encoded and plain placeholders in the endpoint were both filled before the request went
    // out.
    EXPECT_EQ(requests[0].path, "/darwin/latest.json?current=0.1.0&a=aarch64");
    EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "counselport-updater/0.1.0");

    const auto lines = debug_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "checking for updates " + server_.url("/darwin/latest.json?current=0.1.0&a=aarch64"));
    // Debug lines come in order: the URL checked, the raw body, then the parsed release.
    EXPECT_EQ(lines.at(1), "update response: " + served.dump());
    EXPECT_TRUE(lines.at(2).starts_with("parsed release response ")) << lines.at(2);
    EXPECT_TRUE(errors().empty());
}

TEST_F(FeedLoop, OnlyAStrictlyNewerVersionIsAnUpdate) {
    const struct {
        const char* announced;
        bool update;
    } cases[] = {{"0.1.1", true},
                 {"0.1.0+1", true},
                 {"0.1.0", false},
                 {"0.1.0-beta.1", false},
                 {"0.0.9", false}};
    for (const auto& [announced, expected] : cases) {
        server_.set_route("/latest.json", serving(manifest(announced)));
        auto update = check({"/latest.json"});
        ASSERT_TRUE(update.ok()) << announced << ": " << update.error();
        EXPECT_EQ(update->has_value(), expected) << announced;
    }
}

TEST_F(FeedLoop, NoContentEndsTheCheckWithoutTryingFurtherEndpoints) {
    // A 204 ends the check with no update, so the second endpoint is never requested.
    server_.set_route("/first", answering(204));
    server_.set_route("/second", serving(manifest("0.2.0")));
    auto update = check({"/first", "/second"});
    ASSERT_TRUE(update.ok()) << update.error();
    EXPECT_FALSE(update->has_value());
    EXPECT_EQ(requested_paths(), std::vector<std::string>{"/first"});
    EXPECT_EQ(debug_lines().back(), "update endpoint returned 204 No Content");
}

TEST_F(FeedLoop, FailingEndpointsAreLoggedAndTheNextOneServes) {
    const struct {
        const char* name;
        bool refused;  // otherwise the first endpoint answers 500
        const char* error_prefix;
    } cases[] = {
        {"server error", false, "update endpoint did not respond with a successful status code"},
        {"connection refused", true, "failed to check for updates: error sending request for url"},
    };
    for (const auto& [name, refused, error_prefix] : cases) {
        server_.set_route("/broken", answering(500, "oops"));
        server_.set_route("/latest.json", serving(manifest("0.2.0")));
        // A fresh recorder per case, so exactly one error is expected from the failing first
        // endpoint.
        FeedLogRecorder log;
        updater_.endpoints = {refused ? refused_endpoint() : server_.url("/broken"),
                              server_.url("/latest.json")};
        auto update = check_feed(updater_, log.sink());
        ASSERT_TRUE(update.ok()) << name << ": " << update.error();
        ASSERT_TRUE(update->has_value()) << name;
        EXPECT_EQ((*update)->version, "0.2.0");
        const auto logged = log.messages(Level::Error, kUpdaterLogTarget);
        ASSERT_EQ(logged.size(), 1u) << name;
        EXPECT_TRUE(logged[0].starts_with(error_prefix)) << logged[0];
    }
}

TEST_F(FeedLoop, FollowsRedirects) {
    server_.set_route("/moved", {302, "", {{"Location", server_.url("/latest.json")}}});
    server_.set_route("/latest.json", serving(manifest("0.2.0")));
    auto update = check({"/moved"});
    ASSERT_TRUE(update.ok()) << update.error();
    EXPECT_TRUE(update->has_value());
}

TEST_F(FeedLoop, ARedirectToPlainHttpIsNotFollowed) {
    const std::string plain = "http://" + server_.url("/latest.json").substr(8);
    server_.set_route("/moved", {302, "", {{"Location", plain}}});
    server_.set_route("/latest.json", serving(manifest("0.2.0")));
    auto update = check({"/moved"});
    ASSERT_FALSE(update.ok());
    EXPECT_TRUE(update.error().ends_with(kHttpsOnlyMessage)) << update.error();
    // Only /moved is requested: the plain http target is never fetched.
    EXPECT_EQ(requested_paths(), std::vector<std::string>{"/moved"});
}

// A feed body of any size or shape ends the check with a message and nothing worse: the body is
// capped while it arrives, and its nesting while it is read, before anything renders it.
TEST_F(FeedLoop, HostileBodiesEndTheCheckWithAMessage) {
    // 100000 nested arrays pass the 32-level nesting limit, and 2 MiB of notes exceed the
    // 1048576-byte body cap.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 32 levels"},
        {"{\"version\": \"0.2.0\", \"notes\": \"" + std::string(2 * 1024 * 1024, 'x') + "\"}",
         "is larger than 1048576 bytes"},
    };
    for (const auto& [body, message] : cases) {
        server_.set_route("/hostile", answering(200, body));
        auto update = check({"/hostile"});
        ASSERT_FALSE(update.ok()) << message;
        EXPECT_NE(update.error().find(message), std::string::npos) << update.error();
    }
}

TEST_F(FeedLoop, EndpointsAnsweringOnlyWithStatusesFailWithTheNoValidReleaseMessage) {
    // When endpoints answer only with failing statuses, the check gives the generic message, and
    // each failure is logged once as an error.
    server_.set_route("/a", answering(500));
    server_.set_route("/b", answering(404));
    auto update = check({"/a", "/b"});
    ASSERT_FALSE(update.ok());
    EXPECT_EQ(update.error(), "Could not fetch a valid release JSON from the remote");
    EXPECT_EQ(errors().size(), 2u);
}

// A transport error or an unreadable manifest from an earlier endpoint stays the returned error
// even after a later 503. "1.0" fails because it has no patch number.
TEST_F(FeedLoop, TheLastRememberedErrorOutlivesLaterStatusFailures) {
    server_.set_route("/bad-manifest", serving({{"version", "1.0"}}));
    server_.set_route("/down", answering(503));

    auto refused_first = check({refused_endpoint(), "/down"});
    ASSERT_FALSE(refused_first.ok());
    EXPECT_TRUE(refused_first.error().starts_with("error sending request for url"))
        << refused_first.error();

    auto unreadable_first = check({"/bad-manifest", "/down"});
    ASSERT_FALSE(unreadable_first.ok());
    EXPECT_EQ(unreadable_first.error(),
              "invalid value for `version`: unexpected end of input while parsing patch version "
              "number");
    const auto logged = errors();
    EXPECT_EQ(logged.back(), "update endpoint did not respond with a successful status code");
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "failed to deserialize update response: " + unreadable_first.error()),
              logged.end());
}

TEST_F(FeedLoop, AnUnreadableManifestGivesWayToTheNextEndpoint) {
    // A manifest with a version but no platforms is logged and skipped, and the next endpoint
    // serves.
    server_.set_route("/bad-manifest", serving({{"version", "0.2.0"}}));
    server_.set_route("/latest.json", serving(manifest("0.3.0")));
    auto update = check({"/bad-manifest", "/latest.json"});
    ASSERT_TRUE(update.ok()) << update.error();
    EXPECT_EQ((*update)->version, "0.3.0");
}

TEST_F(FeedLoop, ABodyThatIsNotJsonEndsTheCheckAtOnce) {
    // Unlike a manifest that fails to deserialize, a body that is not JSON ends the check at once.
    server_.set_route("/html", answering(200, "<html>maintenance</html>"));
    server_.set_route("/latest.json", serving(manifest("0.2.0")));
    auto update = check({"/html", "/latest.json"});
    ASSERT_FALSE(update.ok());
    EXPECT_TRUE(update.error().starts_with("error decoding response body: ")) << update.error();
    EXPECT_EQ(requested_paths(), std::vector<std::string>{"/html"});
}

TEST_F(FeedLoop, AManifestWithoutThisPlatformFailsEvenWhenNotNewer) {
    // The platform lookup happens whether or not the version is newer, so a missing platform fails
    // even for older announcements.
    for (const char* announced : {"0.2.0", "0.1.0", "0.0.1"}) {
        server_.set_route("/latest.json", serving(manifest(announced, "linux-x86_64")));
        auto update = check({"/latest.json"});
        ASSERT_FALSE(update.ok()) << announced;
        EXPECT_EQ(update.error(),
                  "None of the fallback platforms `[\"darwin-aarch64-app\", \"darwin-aarch64\"]` "
                  "were found in the response `platforms` object")
            << announced;
    }
}

TEST_F(FeedLoop, ATargetOverrideLooksUpExactlyThatKey) {
    server_.set_route("/latest.json", serving(manifest("0.2.0", "darwin-aarch64")));
    // An override replaces the fallback list, so the plain "darwin-aarch64" entry is not tried.
    updater_.target_override = "darwin-aarch64-app";
    auto update = check({"/latest.json"});
    ASSERT_FALSE(update.ok());
    EXPECT_EQ(update.error(),
              "the platform `darwin-aarch64-app` was not found in the response `platforms` object");
}

TEST_F(FeedLoop, CallerHeadersAreSentAndTheirAcceptWins) {
    server_.set_route("/latest.json", serving(manifest("0.2.0")));
    updater_.request.headers = {{"accept", "application/vnd.release+json"}, {"X-Channel", "beta"}};
    ASSERT_TRUE(check({"/latest.json"}).ok());
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The server's request map is read with lowercase header names.
    EXPECT_EQ(requests[0].headers.at("accept"), "application/vnd.release+json");
    EXPECT_EQ(requests[0].headers.at("x-channel"), "beta");

    // A bad header name or value fails before any request is sent, so the server still counts only
    // the earlier request.
    updater_.request.headers = {{"X Channel", "beta"}};
    auto bad_name = check({"/latest.json"});
    ASSERT_FALSE(bad_name.ok());
    EXPECT_EQ(bad_name.error(), "invalid HTTP header name: X Channel");
    updater_.request.headers = {{"X-Channel", "beta\r\nInjected: 1"}};
    auto bad_value = check({"/latest.json"});
    ASSERT_FALSE(bad_value.ok());
    EXPECT_EQ(bad_value.error(), "invalid HTTP header value for X-Channel");
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(FeedLoop, AnEndpointThatIsNoUrlAfterSubstitutionEndsTheCheck) {
    // After substitution the port becomes "0.1.0", which is not a valid URL; the error must match
    // web::parse_url's error for the same text.
    const std::string endpoint = "https://releases.example:{{current_version}}/latest.json";
    auto update = check({endpoint});
    ASSERT_FALSE(update.ok());
    auto direct = web::parse_url("https://releases.example:0.1.0/latest.json");
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(update.error(), direct.error());
}

TEST(FeedTls, AnUntrustedCertificateIsRefused) {
    cpt::testing::trust_test_ca();
    // A server built with false must fail the TLS handshake, so it records no request.
    HttpsServer untrusted(false);
    untrusted.set_route("/latest.json", serving(manifest("0.2.0")));
    FeedLogRecorder log;
    Updater updater{{untrusted.url("/latest.json")},
                    "key",
                    *parse_semver("0.1.0"),
                    kMac,
                    "/x",
                    {},
                    std::nullopt};
    auto update = check_feed(updater, log.sink());
    ASSERT_FALSE(update.ok());
    EXPECT_TRUE(update.error().starts_with("error sending request for url")) << update.error();
    EXPECT_TRUE(untrusted.requests().empty());
}

}  // namespace
}  // namespace cpt::updates
