#pragma once

#include <gtk/gtk.h>

#include "platform/window.h"

namespace cpt::platform::gtk {

// Puts `confirmation` to the user in a modal dialog over `parent` (none: a dialog of its own)
// and waits for the answer; Cancel is the default, so Return and Escape both keep things as
// they are. True only when the user chose to go ahead.
bool ask_to_confirm(GtkWindow* parent, const Confirmation& confirmation);

}  // namespace cpt::platform::gtk
