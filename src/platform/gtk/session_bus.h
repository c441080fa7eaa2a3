#pragma once

#include <gio/gio.h>

#include "platform/gtk/glib_ownership.h"
#include "result.h"

namespace cpt::platform::gtk {

// A connection to the session bus that never ends the process: GIO's own default is to end it
// when the bus closes the connection, which a message too large for the bus, or a restart of
// the bus, would do. While the shared connection is open it is the one given; once it has
// closed, a new connection stands in.
Result<OwnedObject<GDBusConnection>> open_session_bus();

// Keeps GIO from ending the process when `connection` closes.
void never_exit_on_close(GDBusConnection* connection);

// Sends what still waits in the queue of GIO's shared connection, the one answers to bus calls
// go out on. A stand-in opened after it closed has nothing queued, so none is opened here.
void flush_shared_session_bus();

}  // namespace cpt::platform::gtk
