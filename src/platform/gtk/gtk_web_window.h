#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bridge.h"
#include "platform/window.h"

namespace cpt::platform::gtk {

// A top-level window holding one web view, with the page bridge and the page scripts in every
// frame it loads.
class GtkWebWindow : public Window {
  public:
    // Answers one page call of this window's web view; the labels are already filled in.
    using CallHandler = std::function<CommandOutcome(const Invocation&)>;

    struct Wiring {
        std::vector<std::string> page_scripts;
        CallHandler on_call;
        // Told once, after the native window is gone; the window is dead from then on.
        std::function<void(const std::string& label)> on_destroyed;
    };

    static Result<std::shared_ptr<GtkWebWindow>> create(WindowOptions options, Wiring wiring);
    ~GtkWebWindow() override;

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
    GtkWebWindow(WindowOptions options, Wiring wiring);
    Result<void> build();
    Result<void> require_alive() const;
    void install_user_content(WebKitUserContentManager* manager);

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static void on_inspector_closed(WebKitWebInspector*, gpointer self);
    static void on_window_destroyed(GtkWidget*, gpointer self);

    WindowOptions options_;
    Wiring wiring_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    bool devtools_open_ = false;
};

}  // namespace cpt::platform::gtk
