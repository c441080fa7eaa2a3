#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/gtk/download_center.h"
#include "platform/gtk/glib_ownership.h"
#include "platform/web_engine.h"

namespace cpt::platform::webkit {

// WebKitGTK: every window shares one web context whose cookies, storage and cache live in the
// shell's own folders.
class WebKitEngine : public WebEngine {
  public:
    WebKitEngine(const EngineFolders& folders, const gtk::DesktopIdentity& identity);
    WebKitEngine(const WebKitEngine&) = delete;
    WebKitEngine& operator=(const WebKitEngine&) = delete;

    // Whether this WebKitGTK build can make calls: Debian's is built without WebRTC.
    static bool has_peer_connections();

    const EngineInfo& info() const override { return info_; }
    void serve_app_local(AssetHandler assets) override;
    Result<std::shared_ptr<Window>> create_window(WindowOptions options,
                                                  WindowWiring wiring) override;

  private:
    EngineInfo info_;
    gtk::DownloadCenter downloads_;
    gtk::OwnedObject<WebKitWebContext> context_;
    gtk::SignalConnection routed_downloads_;
};

}  // namespace cpt::platform::webkit
