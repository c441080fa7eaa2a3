#include "window/permission_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cpt::window {
namespace {

using platform::PermissionDecision;
using platform::PermissionKind;
using platform::PermissionRequest;

web::Url url(std::string_view text) {
    auto parsed = web::parse_url(text);
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

const char* kind_name(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::Microphone:
            return "microphone";
        case PermissionKind::Camera:
            return "camera";
        case PermissionKind::ScreenShare:
            return "screen share";
        case PermissionKind::Other:
            return "other";
    }
    return "?";
}

constexpr PermissionKind kAllKinds[] = {PermissionKind::Microphone, PermissionKind::Camera,
                                        PermissionKind::ScreenShare, PermissionKind::Other};

struct Asker {
    std::string app_url, frame_origin, top_origin;
};

// Who counts as the app: its own origin in the asking frame and in the top frame, however the
// app URL spells that origin.
TEST(PermissionPolicy, TheAppsOwnFramesGetCaptureAndThePickerAndNothingElse) {
    const Asker askers[] = {
        {"https://app.counselport.com", "https://app.counselport.com",
         "https://app.counselport.com"},
        // A path, query and fragment of the app URL do not change its origin.
        {"https://app.counselport.com/calls/room?id=7#join", "https://app.counselport.com",
         "https://app.counselport.com"},
        // Nor does a default port written out.
        {"https://app.counselport.com:443/", "https://app.counselport.com",
         "https://app.counselport.com"},
        {"http://127.0.0.1:3000/app/", "http://127.0.0.1:3000", "http://127.0.0.1:3000"},
        {"http://localhost:3000", "http://localhost:3000", "http://localhost:3000"},
    };
    const std::pair<PermissionKind, PermissionDecision> expected[] = {
        {PermissionKind::Microphone, PermissionDecision::Grant},
        {PermissionKind::Camera, PermissionDecision::Grant},
        {PermissionKind::ScreenShare, PermissionDecision::AskWithPicker},
        {PermissionKind::Other, PermissionDecision::Deny},
    };
    for (const auto& [app_url, frame_origin, top_origin] : askers) {
        for (const auto& [kind, decision] : expected) {
            EXPECT_EQ(
                permission_policy(url(app_url), PermissionRequest{kind, frame_origin, top_origin}),
                decision)
                << app_url << ", " << kind_name(kind);
        }
    }
}

TEST(PermissionPolicy, EveryOtherFrameIsDeniedEveryKind) {
    const Asker askers[] = {
        // A frame of another origin under the app.
        {"https://app.counselport.com", "https://example.org", "https://app.counselport.com"},
        // The app framed by a page of another origin.
        {"https://app.counselport.com", "https://app.counselport.com", "https://example.org"},
        {"https://app.counselport.com", "https://example.org", "https://example.org"},
        // The same host under the other scheme, or on another port, is another origin.
        {"https://app.counselport.com", "http://app.counselport.com", "http://app.counselport.com"},
        {"https://app.counselport.com", "https://app.counselport.com",
         "http://app.counselport.com"},
        {"https://app.counselport.com", "https://app.counselport.com:8443",
         "https://app.counselport.com:8443"},
        {"http://localhost:3000", "http://localhost:3001", "http://localhost:3001"},
        {"http://localhost:3000", "http://localhost", "http://localhost"},
        {"http://127.0.0.1:3000", "http://localhost:3000", "http://localhost:3000"},
        // Hosts that only begin or end like the app's.
        {"https://app.counselport.com", "https://app.counselport.com.example.org",
         "https://app.counselport.com.example.org"},
        {"https://counselport.com", "https://app.counselport.com", "https://app.counselport.com"},
        // Sandboxed and data: frames have opaque origins, whoever holds them.
        {"https://app.counselport.com", "null", "https://app.counselport.com"},
        {"https://app.counselport.com", "null", "null"},
        // An engine that could not tell the origin.
        {"https://app.counselport.com", "", ""},
        {"https://app.counselport.com", "", "https://app.counselport.com"},
        // An app URL with an opaque origin matches no one, opaque frames least of all.
        {"cpt-app://localhost/index.html", "null", "null"},
        {"file:///opt/counselport/index.html", "null", "null"},
        {"data:text/html,calls", "null", "null"},
        {"cpt-app://localhost/index.html", "cpt-app://localhost", "cpt-app://localhost"},
    };
    for (const auto& [app_url, frame_origin, top_origin] : askers) {
        for (PermissionKind kind : kAllKinds) {
            EXPECT_EQ(
                permission_policy(url(app_url), PermissionRequest{kind, frame_origin, top_origin}),
                PermissionDecision::Deny)
                << app_url << ": frame " << frame_origin << " under " << top_origin << ", "
                << kind_name(kind);
        }
    }
}

}  // namespace
}  // namespace cpt::window
