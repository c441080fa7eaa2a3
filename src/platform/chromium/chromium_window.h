#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "platform/chromium/browser_process.h"
#include "platform/chromium/launch_flags.h"
#include "platform/chromium/x11_browser_window.h"
#include "platform/gtk/download_center.h"
#include "platform/gtk/network_watch.h"
#include "platform/web_engine.h"
#include "platform/window.h"

namespace cpt::platform::chromium {

// The main window as a Chromium app window driven over the DevTools pipe. Every page and
// out-of-process frame is attached before it runs, so the navigation rule, the bridge and the
// page scripts are in place for the first document of every frame.
class ChromiumWindow : public Window, public std::enable_shared_from_this<ChromiumWindow> {
  public:
    struct Setup {
        LaunchSettings launch;
        AssetHandler assets;  // serves the app-local origin; may be empty
        gtk::DesktopIdentity identity;
        std::function<void(int status)> on_fatal;
        // Told the browser's version ("156.0.8078.149") once it answers.
        std::function<void(const std::string& version)> on_version;
    };

    static Result<std::shared_ptr<ChromiumWindow>> create(WindowOptions options,
                                                          WindowWiring wiring, Setup setup);
    ~ChromiumWindow() override;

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
    struct Context {
        std::string frame_id;
        std::string origin;
        // Context ids are reused across the renderer processes one page goes through; this one
        // is not.
        std::string unique_id;
    };
    struct Session {
        std::string target_id;
        std::map<std::string, std::string> frame_urls;  // frame id → address
        std::map<long long, Context> bridge_contexts;   // execution context id → frame
        // Calls from contexts not reported yet: the browser may report a call first.
        std::map<long long, std::vector<nlohmann::json>> early_calls;
    };

    ChromiumWindow(WindowOptions options, WindowWiring wiring, Setup setup);
    Result<void> launch();
    Result<void> require_alive() const;
    void send(const std::string& method, nlohmann::json params, const std::string& session = {},
              DevToolsPipe::Reply reply = nullptr);

    void on_event(const nlohmann::json& event);
    void on_browser_closed();
    void attached(const std::string& session, const nlohmann::json& target, bool waiting);
    void set_up_frame_session(const std::string& session);
    void set_up_main_page(const std::string& session);
    void grant_permissions();
    void request_paused(const std::string& session, const nlohmann::json& params);
    void response_paused(const std::string& session, const nlohmann::json& params);
    void fulfill_with_asset(const std::string& session, const std::string& request_id,
                            const std::string& path);
    void retry_after_offline();
    void binding_called(const std::string& session, const nlohmann::json& params);
    void target_destroyed(const std::string& target_id);
    void finish_close_by_user();
    void show_app_icon();
    void set_window_state(const char* state);
    void route_downloads();
    void follow_window_bounds();
    void bounds_read(const nlohmann::json& bounds);
    void download_progress(const nlohmann::json& params);

    WindowOptions options_;
    WindowWiring wiring_;
    Setup setup_;
    std::string app_local_origin_;
    std::unique_ptr<BrowserProcess> browser_;
    std::unique_ptr<X11BrowserWindow> native_window_;
    std::string main_target_;
    std::string main_session_;
    std::optional<long long> window_id_;
    std::map<std::string, Session> sessions_;  // by session id
    std::set<std::string> inspectors_;         // target ids of open inspectors
    std::string current_url_;                  // where the window should be after a restart
    std::optional<std::chrono::steady_clock::time_point> last_restart_;
    gtk::DownloadCenter downloads_{setup_.identity};
    // The window's place as last read from the browser, which tells of no moves itself.
    std::optional<WindowGeometry> geometry_;
    guint bounds_watch_ = 0;
    std::map<std::string, std::string> download_names_;  // suggested file name by download guid
    bool closed_ = false;
    bool closing_by_user_ = false;  // the window is gone, the shell not yet told
    // The offline page stands in for the app's address, which a reload loads again.
    bool offline_page_shown_ = false;
    gtk::NetworkWatch network_{[this] { retry_after_offline(); }};
};

}  // namespace cpt::platform::chromium
