#pragma once

namespace cpt::platform::gtk {

// Opens /dev/null on each of standard input, output and error that the shell was started
// without. Otherwise the next file the shell opens, the log file, would take that number and
// receive whatever is written to the missing stream as well.
void reserve_standard_descriptors();

// Sends the messages of GLib, GTK, GIO and the web engine's interface to the shell's logger,
// with their domain as the target, once the logger is installed; until then they go where GLib
// would send them.
void route_glib_messages_to_log();

}  // namespace cpt::platform::gtk
