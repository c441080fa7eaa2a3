#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/glib_ownership.h"
#include "platform/gtk/network_watch.h"
#include "platform/page_keys.h"
#include "platform/web_engine.h"
#include "platform/window.h"

namespace cpt::platform::webkit {

// A top-level window holding one web view, with the page bridge and the page scripts in every
// frame it loads.
class WebKitWindow : public Window {
  public:
    static Result<std::shared_ptr<WebKitWindow>> create(WebKitWebContext* context,
                                                        WindowOptions options, WindowWiring wiring);
    ~WebKitWindow() override;

    const std::string& label() const override { return options_.label; }
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> set_focus() override;
    Result<void> navigate(const std::string& url) override;
    Result<void> eval(const std::string& script) override;
    Result<bool> is_devtools_open() override;
    void open_devtools() override;
    void close_devtools() override;

  private:
    WebKitWindow(WindowOptions options, WindowWiring wiring);
    Result<void> build(WebKitWebContext* context);
    Result<void> require_alive() const;
    void install_user_content(WebKitUserContentManager* manager);
    // Connects a handler of `instance` that receives this object, until detach().
    void connect(gpointer instance, const char* signal, GCallback handler);
    // The one teardown, whether the window was closed or this object goes first: every handler
    // that receives this object is disconnected and the widgets are let go.
    void detach();
    void request_close();
    void run_page_command(PageCommand command);
    void place_as_before();
    void report_view();
    void unload_page_and_wait();

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean decide_response(WebKitResponsePolicyDecision* decision, gpointer self);
    static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                          gpointer self);
    static gboolean on_permission_query(WebKitWebView*, WebKitPermissionStateQuery* query,
                                        gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri,
                                   GError* error, gpointer self);
    static void on_window_destroyed(GtkWidget*, gpointer self);
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void on_page_closed(WebKitWebView*, gpointer self);

    // Whether a navigation of the top frame is handled here rather than by the navigation
    // handler: a reload of the offline page goes back to the address that failed.
    bool retries_instead(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    // Whether a response of the top frame is a server failure that the offline page replaces.
    bool replaces_failed_response(WebKitPolicyDecision* decision);
    // Asks whether the offline page stands in for a failed load, and remembers what failed.
    bool wants_offline_page(const LoadFailure& failure);
    void show_offline_page();
    void retry_after_offline();

    WindowOptions options_;
    WindowWiring wiring_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    gtk::OwnedObject<WebKitUserContentManager> content_;
    std::vector<gtk::SignalConnection> connections_;
    // The address the offline page stands in for; empty while it is not showing.
    std::string offline_retry_url_;
    gtk::NetworkWatch network_{[this] { retry_after_offline(); }};
    bool asking_to_close_ = false;  // the close confirmation is up
    bool full_screen_ = false;
    bool maximized_ = false;
    // The last place of the window when neither maximised nor full screen: where it goes back to.
    std::optional<WindowGeometry> normal_geometry_;
};

}  // namespace cpt::platform::webkit
