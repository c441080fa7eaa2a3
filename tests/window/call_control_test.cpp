/*
 * Checks that a call control action becomes a script firing the page's cpt-call-control event with
 * the action JSON-encoded as the event detail. It also checks that dispatching evaluates that
 * script only in the window labelled main. Failures come back as error strings: a missing main
 * window, the web view's own refusal, or text that cannot be serialized.
 */
#include "window/call_control.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace cpt::window {
namespace {

TEST(CallControlScript, FiresTheEventWithTheActionAsAJsonString) {
    EXPECT_EQ(
        call_control_script("toggle-mute").value(),
        R"(window.dispatchEvent(new CustomEvent('cpt-call-control',{detail:"toggle-mute"}));)");
    EXPECT_EQ(call_control_script("end-call").value(),
              R"(window.dispatchEvent(new CustomEvent('cpt-call-control',{detail:"end-call"}));)");
}

TEST(CallControlScript, EscapesQuotesBackslashesAndControlCharacters) {
    EXPECT_EQ(call_control_script("a\"b\\c\n\x01'").value(),
              "window.dispatchEvent(new CustomEvent('cpt-call-control',{detail:"
              R"("a\"b\\c\n\u0001'"}));)");
}

// A lone 0xff byte is not valid UTF-8, and the error must begin with the serialize prefix, which
// rfind at position 0 checks.
TEST(CallControlScript, TextThatIsNotUtf8FailsToSerialize) {
    auto script = call_control_script("\xff");
    ASSERT_FALSE(script.ok());
    EXPECT_EQ(script.error().rfind("serialize call control: ", 0), 0u) << script.error();
}

TEST(DispatchCallControl, EvaluatesTheScriptInTheMainWebView) {
    testing::FakeApp app;
    auto main = app.add_window("main");
    auto other = app.add_window("other");
    ASSERT_TRUE(dispatch_call_control_to_webview(app, "end-call").ok());
    EXPECT_EQ(main->scripts, std::vector<std::string>{call_control_script("end-call").value()});
    EXPECT_TRUE(other->scripts.empty());
}

TEST(DispatchCallControl, FailsWithoutAMainWindowOrWhenTheWebViewRefuses) {
    testing::FakeApp app;
    app.add_window("other");
    EXPECT_EQ(dispatch_call_control_to_webview(app, "toggle-mute").error(),
              "main window not found");

    auto main = app.add_window("main");
    main->fail_eval = "web view is gone";
    EXPECT_EQ(dispatch_call_control_to_webview(app, "toggle-mute").error(), "web view is gone");

    // Bad text fails before anything is evaluated, so the main window's call log still holds only
    // the single eval from the refused attempt above.
    EXPECT_FALSE(dispatch_call_control_to_webview(app, "\xff").ok());
    EXPECT_EQ(main->calls, std::vector<std::string>{"eval"}) << "nothing evaluated for bad text";
}

}  // namespace
}  // namespace cpt::window
