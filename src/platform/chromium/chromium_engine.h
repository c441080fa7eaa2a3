#pragma once

#include <filesystem>
#include <functional>

#include "platform/gtk/desktop_identity.h"
#include "platform/web_engine.h"

namespace cpt::platform::chromium {

// Chromium driven over its DevTools pipe: one browser process per window, with the shell's own
// profile.
class ChromiumEngine : public WebEngine {
  public:
    struct Settings {
        std::filesystem::path executable;
        EngineFolders folders;
        // How the desktop knows the application: its windows' class, its downloads' notices.
        gtk::DesktopIdentity identity;
        // Ends the shell when a window's browser cannot be kept running.
        std::function<void(int status)> on_fatal;
    };

    explicit ChromiumEngine(Settings settings);

    const EngineInfo& info() const override { return info_; }
    void serve_app_local(AssetHandler assets) override { assets_ = std::move(assets); }
    Result<std::shared_ptr<Window>> create_window(WindowOptions options,
                                                  WindowWiring wiring) override;

  private:
    Settings settings_;
    EngineInfo info_;
    AssetHandler assets_;
};

}  // namespace cpt::platform::chromium
