#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/builder.h"
#include "platform/gtk/glib_ownership.h"

namespace cpt::platform::gtk {

// One running copy per identifier, through a well-known name on the session bus: a second
// launch passes its command line and working directory to the running copy and ends.
class SingleInstance {
  public:
    using HandOver = std::function<void(std::vector<std::string> args, std::string cwd)>;

    SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // As the running copy, `on_hand_over` receives every later launch's command line on the
    // main thread, in arrival order, once the main loop runs.
    InstanceRole claim(const std::string& identifier, const std::vector<std::string>& args,
                       HandOver on_hand_over);

    // Gives the name back at once, so that a copy started right after this one can take it.
    void release();

    // Set in the environment of a copy that a restart starts: its predecessor may still hold
    // the name for a moment.
    static constexpr const char* kRestartMarker = "CPT_DESKTOP_RESTARTED";

  private:
    static gint on_command_line(GApplication*, GApplicationCommandLine* command_line,
                                gpointer self);

    OwnedObject<GApplication> application_;
    HandOver on_hand_over_;
    SignalConnection command_line_;
};

}  // namespace cpt::platform::gtk
