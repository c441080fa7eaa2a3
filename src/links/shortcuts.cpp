#include "links/shortcuts.h"

#include "platform/log_directory.h"
#include "window/main_window.h"

namespace cpt::links {

namespace {
// The three modifier flags are combined into one bitmask, which both shortcuts share.
constexpr unsigned kDiagnosticsModifiers = static_cast<unsigned>(platform::Modifier::Shift) |
                                           static_cast<unsigned>(platform::Modifier::Control) |
                                           static_cast<unsigned>(platform::Modifier::Alt);
}  // namespace

Result<void> setup_diagnostics_shortcuts(platform::App& app) {
    auto& shortcuts = app.shortcuts();
    CPT_TRY_VOID(shortcuts.register_shortcut({kDiagnosticsModifiers, "KeyI"},
                                             [&app](platform::ShortcutState state) {
                                                 if (state == platform::ShortcutState::Pressed)
                                                     window::toggle_devtools(app);
                                             }));
    return shortcuts.register_shortcut({kDiagnosticsModifiers, "KeyL"},
                                       [&app](platform::ShortcutState state) {
                                           // The result of opening the log folder is discarded.
                                           if (state == platform::ShortcutState::Pressed)
                                               (void)platform::open_log_directory(app);
                                       });
}

}  // namespace cpt::links
