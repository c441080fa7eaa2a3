// The page bridge's access rules and argument handling, run for real through the web view:
// which pages reach which commands, the exact texts a page gets back, and that nothing a page
// sends ends the shell.

#include <string>
#include <vector>

#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

// An admitted remote origin must reach these commands: a call may fail on its arguments but never
// with the ACL refusal.
const std::vector<std::string> kRemoteCommands = {
    "desktop_dispatch_call_control",
    "desktop_focus_main_window",
    "desktop_sync_tray_call_state",
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    "plugin:webview|set_webview_focus",
    "plugin:webview|webview_show",
};

// Commands that exist for the shell's own page or for nobody.
const std::vector<std::string> kNeverRemote = {
    "reload_main_webview",        "get_configured_app_url", "desktop_toggle_devtools",
    "desktop_open_log_directory", "plugin:event|listen",    "plugin:opener|open_url",
    "plugin:process|restart",     "plugin:updater|check",   "plugin:global-shortcut|register",
};

// This is the exact text a page gets for any command its origin may not call, including names no
// command has.
std::string refusal(const std::string& command) {
    return "Command " + command + " not allowed by ACL";
}

// Each test may set session.environment before calling start(); page() runs a script body in the
// main page and gives its return value as JSON.
class BridgeTest : public ShellTest {
  protected:
    // The page's answer to one call with empty arguments: {"ok":...,"value"|"error":...}.
    json call(const std::string& command, const std::string& args = "{}") {
        // json(command).dump() quotes the name as a JavaScript string literal, while args is
        // pasted in as script, so callers can pass object literals or expressions such as new
        // Uint8Array.
        return page("return await window.counselport.invoke(" + json(command).dump() + ", " + args +
                    ").then((value) => ({ok: true, value}), (error) => ({ok: false, error}));");
    }

    // Sends one request through the raw transport beneath window.counselport, with the argument
    // text exactly as given, and gives the answer text.
    json raw_call(const std::string& command, const std::string& args_text) {
        // The listener resolves only on an answer carrying this random id above 1e9, so other
        // answers on the document are ignored. The argument text is JSON-quoted so the shell
        // receives it unparsed.
        return page(
            "const id = 1e9 + Math.floor(Math.random() * 1e6);"
            "const answered = new Promise((resolve) => document.addEventListener("
            "'cpt-bridge-answer', (event) => { const m = JSON.parse(event.detail);"
            " if (m.id === id) resolve(JSON.parse(m.answer)); }));"
            "document.dispatchEvent(new CustomEvent('cpt-bridge-call', {detail: "
            "JSON.stringify({id, command: " +
            json(command).dump() + ", args: " + json(args_text).dump() +
            "})}));"
            "return await answered;");
    }

    void expect_remote_grants() {
        for (const auto& command : kRemoteCommands) {
            const json answer = call(command);
            // Only the ACL refusal counts as failure here; an argument error still shows the
            // command was reached.
            EXPECT_NE(answer.value("error", ""), refusal(command)) << command;
        }
        for (const auto& command : kNeverRemote) {
            // A never-remote command must fail with exactly the refusal.
            EXPECT_EQ(call(command), (json{{"ok", false}, {"error", refusal(command)}})) << command;
        }
    }
};

TEST_F(BridgeTest, TheLoopbackDevelopmentOriginsGetExactlyTheRemoteCommands) {
    start();
    expect_remote_grants();
    EXPECT_TRUE(shell->running());
}

TEST_F(BridgeTest, TheLocalhostNameIsAdmittedToo) {
    // The session's other origin is the localhost name for the same server, and it must get the
    // same grants.
    session.environment["CPT_DESKTOP_APP_URL"] = session.other_origin();
    start();
    expect_remote_grants();
}

TEST_F(BridgeTest, AnotherLoopbackAddressGetsNoCommandAtAll) {
    session.environment["CPT_DESKTOP_APP_URL"] =
        "http://127.0.0.2:" + std::to_string(session.port());
    start();
    std::vector<std::string> commands = kRemoteCommands;
    commands.insert(commands.end(), kNeverRemote.begin(), kNeverRemote.end());
    for (const auto& command : commands) {
        EXPECT_EQ(call(command), (json{{"ok", false}, {"error", refusal(command)}})) << command;
    }
}

TEST_F(BridgeTest, AFrameOfAnotherOriginGetsNoCommand) {
    // callFromOpaqueFrame calls from a frame of another origin, which is refused even though the
    // page around it is admitted.
    session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/bridge.html";
    start();
    for (const auto& command : kRemoteCommands) {
        EXPECT_EQ(page("return await window.callFromOpaqueFrame(" + json(command).dump() + ");"),
                  (json{{"ok", false}, {"error", refusal(command)}}))
            << command;
    }
}

TEST_F(BridgeTest, ArgumentErrorsReachThePageWordForWord) {
    start();
    // Each entry is the command, a comma and a space, then the argument expression; the loop
    // splits at the first ", ", which no command name here contains.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"desktop_dispatch_call_control, {}",
         "invalid args `action` for command `desktop_dispatch_call_control`: command "
         "desktop_dispatch_call_control missing required key action"},
        {"desktop_dispatch_call_control, {action: null}",
         "invalid args `action` for command `desktop_dispatch_call_control`: invalid type: null, "
         "expected a string"},
        {"desktop_dispatch_call_control, {action: 3}",
         "invalid args `action` for command `desktop_dispatch_call_control`: invalid type: "
         "integer `3`, expected a string"},
        {"desktop_dispatch_call_control, new Uint8Array([1, 2])",
         "invalid args `action` for command `desktop_dispatch_call_control`: command "
         "desktop_dispatch_call_control expected a value for key action but the IPC call used a "
         "bytes payload"},
        {"desktop_dispatch_call_control, {action: 'TOGGLE-MUTE'}", "invalid call control action"},
        {"desktop_dispatch_call_control, {action: ' end-call'}", "invalid call control action"},
        {"desktop_sync_tray_call_state, {state: {active: true}}",
         "invalid args `state` for command `desktop_sync_tray_call_state`: missing field `muted`"},
        {"plugin:notification|notify, {}",
         "invalid args `options` for command `plugin:notification|notify`: command "
         "plugin:notification|notify missing required key options"},
    };
    for (const auto& [arguments, error] : calls) {
        const auto comma = arguments.find(", ");
        EXPECT_EQ(call(arguments.substr(0, comma), arguments.substr(comma + 2)),
                  (json{{"ok", false}, {"error", error}}))
            << arguments;
    }
    // Unknown keys such as app are ignored, and a command with no result answers null.
    EXPECT_EQ(call("desktop_dispatch_call_control", "{action: 'end-call', app: 1}"),
              (json{{"ok", true}, {"value", nullptr}}));
}

TEST_F(BridgeTest, NothingAPageSendsEndsTheShell) {
    start();
    // A nesting 100000 levels deep must be refused like any other bad argument text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& args :
         {std::string(R"({"state": tru)"), std::string(R"("just text")"),
          R"({"state":)" + deep + "}", std::string("[]"), std::string("null")}) {
        // Because raw_call skips the page-side API, malformed JSON, a bare string, an array and
        // null reach the shell as written; each must come back as a failure.
        const json answer = raw_call("desktop_sync_tray_call_state", args);
        EXPECT_EQ(answer.value("ok", true), false) << args.substr(0, 40);
    }
    // Requests that are not requests at all are dropped.
    page(
        "for (const detail of ['', 'not json', '{\"id\":\"1\"}', '[1,2]', 42, null])"
        "  document.dispatchEvent(new CustomEvent('cpt-bridge-call', {detail}));");
    // 1 << 22 characters exceed the 1 MiB limit on argument text, so the error names no argument.
    EXPECT_EQ(call("desktop_dispatch_call_control", "{action: 'x'.repeat(1 << 22)}"),
              (json{{"ok", false},
                    {"error",
                     "invalid args for command `desktop_dispatch_call_control`: the argument "
                     "text is longer than 1 MiB"}}));
    // A 20 MiB payload to a never-remote command gets the ACL refusal rather than the length
    // error, so the origin check comes first.
    EXPECT_EQ(call("desktop_toggle_devtools", "{junk: 'x'.repeat(20 << 20)}"),
              (json{{"ok", false}, {"error", refusal("desktop_toggle_devtools")}}));
    // A 1 MiB command name is refused with the same text as any unknown command.
    const std::string long_name(1 << 20, 'c');
    EXPECT_EQ(call(long_name), (json{{"ok", false}, {"error", refusal(long_name)}}));
    // After all of this the shell still runs and the page still evaluates scripts.
    EXPECT_TRUE(shell->running());
    EXPECT_EQ(page("return 1 + 1;"), 2);
}

// Argument text that cannot be read (a lone surrogate) fails only a command that reads its
// arguments, and in the argument error's words.
TEST_F(BridgeTest, UnreadableArgumentsFailOnlyTheCommandsThatReadThem) {
    start();
    // The doubled backslash puts the escape into the script, so the page sends a lone surrogate.
    const std::string unreadable = "{note: '\\ud800', action: 'toggle-mute'}";
    // desktop_focus_main_window reads no arguments, so the unreadable text does not fail it.
    EXPECT_EQ(call("desktop_focus_main_window", unreadable),
              (json{{"ok", true}, {"value", nullptr}}));
    const std::string error = call("desktop_dispatch_call_control", unreadable).value("error", "");
    EXPECT_TRUE(error.starts_with(
        "invalid args `action` for command `desktop_dispatch_call_control`: parse error"))
        << error;
    // The parser's exception name must not appear in the message the page gets.
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
}

// Rewriting a document drops every listener on it; the bridge listens again, and a call made
// while the rewrite was under way is answered too.
TEST_F(BridgeTest, TheBridgeSurvivesTheDocumentBeingRewritten) {
    start();
    // The first call is still pending when the document is rewritten; both it and a call made
    // afterwards must resolve with null.
    EXPECT_EQ(page("const pending = window.counselport.invoke('desktop_focus_main_window');"
                   "document.open(); document.write('<!doctype html><p>rewritten</p>');"
                   "document.close(); await pending;"
                   "return await window.counselport.invoke('desktop_focus_main_window');"),
              nullptr);
    EXPECT_EQ(page("return document.body.textContent;"), "rewritten");

    // A parent of the same origin rewriting its frame, whose first call is still on its way.
    EXPECT_EQ(
        page("const frame = document.createElement('iframe'); frame.src = '/plain.html';"
             "document.body.appendChild(frame);"
             "await new Promise((resolve) => frame.onload = resolve);"
             "const inner = frame.contentWindow;"
             "const first = inner.counselport.invoke('plugin:notification|is_permission_granted');"
             "inner.document.open(); inner.document.write('<p>frame</p>'); inner.document.close();"
             "return [await first,"
             " await inner.counselport.invoke('plugin:notification|is_permission_granted'),"
             " inner.Notification.permission];"),
        (json{true, true, "granted"}));
}

// A page that rewrites itself as it loads, before its first calls are answered.
TEST_F(BridgeTest, APageRewrittenAsItLoadsKeepsItsNotificationPermission) {
    session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/rewritten.html";
    start();
    // The page rewrites itself while loading, so the permission is polled until it reads granted
    // instead of being checked once.
    EXPECT_TRUE(wait_until([&] { return page("return Notification.permission;") == "granted"; }));
    EXPECT_EQ(page("return await window.counselport.invoke('desktop_focus_main_window');"),
              nullptr);
}

}  // namespace
}  // namespace cpt::e2e
