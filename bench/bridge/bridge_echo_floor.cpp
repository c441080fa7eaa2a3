// The floor under the shell's page bridge: a web view whose script-message handler answers each
// message straight back, so that a round trip costs only what WebKitGTK itself costs. The timing
// page (page/bench.js) measures the calls and posts its samples to the bench server; the program
// ends when the page sets its title to "bench-done".
//
// Usage: bridge_echo_floor MODE URL
//   page       the handler lives in the page's world and the page calls it directly
//   isolated   the handler lives in an isolated world, as the shell's does, and the timing loop
//              runs in that world
//   transport  the shell's own bridge scripts (page-side invoke, relay in the isolated world)
//              over a handler that answers every call with null without looking at it: the
//              transport's cost without the command dispatch behind it
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/page_bridge_script.h"
#include "platform/webkit/relay_script.h"

namespace {

constexpr const char* kEchoChannel = "echo";
constexpr const char* kFloorWorld = "bench-floor";
constexpr const char* kNullAnswer = R"({"ok":true,"value":null})";

enum class Mode { PageWorld, IsolatedWorld, Transport };

struct Options {
    Mode mode;
    std::string url;
};

bool parse_options(int argc, char** argv, Options& options) {
    if (argc != 3) return false;
    if (std::strcmp(argv[1], "page") == 0)
        options.mode = Mode::PageWorld;
    else if (std::strcmp(argv[1], "isolated") == 0)
        options.mode = Mode::IsolatedWorld;
    else if (std::strcmp(argv[1], "transport") == 0)
        options.mode = Mode::Transport;
    else
        return false;
    options.url = argv[2];
    return true;
}

std::string read_text(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

gboolean echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
              gpointer) {
    // A copy out and a new string back, as any handler that reads its message must do.
    gchar* text = jsc_value_to_string(value);
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
    g_free(text);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

gboolean answer_null(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                     gpointer) {
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), kNullAnswer);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world,
                WebKitUserScriptInjectionTime when) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               when, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when,
                                     nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

WebKitUserContentManager* make_content(Mode mode) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    switch (mode) {
        case Mode::PageWorld:
            webkit_user_content_manager_register_script_message_handler_with_reply(
                content, kEchoChannel, nullptr);
            g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(echo),
                             nullptr);
            break;
        case Mode::IsolatedWorld:
            webkit_user_content_manager_register_script_message_handler_with_reply(
                content, kEchoChannel, kFloorWorld);
            g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(echo),
                             nullptr);
            add_script(content,
                       read_text(CPT_BRIDGE_BENCH_PAGE_DIR "/bench.js") +
                           "\nstartBench('floor-isolated');\n",
                       kFloorWorld, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
            break;
        case Mode::Transport: {
            using namespace cpt::platform;
            using webkit::relay_script;
            webkit_user_content_manager_register_script_message_handler_with_reply(
                content, kBridgeChannel, kBridgeWorld);
            std::string signal =
                std::string("script-message-with-reply-received::") + kBridgeChannel;
            g_signal_connect(content, signal.c_str(), G_CALLBACK(answer_null), nullptr);
            add_script(content, relay_script(), kBridgeWorld,
                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
            add_script(content, page_bridge_script(), nullptr,
                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
            break;
        }
    }
    return content;
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
    const gchar* title = webkit_web_view_get_title(view);
    if (title && std::strcmp(title, "bench-done") == 0) gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr, "usage: bridge_echo_floor page|isolated|transport URL\n");
        return 2;
    }
    WebKitUserContentManager* content = make_content(options.mode);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    g_object_unref(content);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, options.url.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
