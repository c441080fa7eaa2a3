#pragma once

#include <memory>

#include "platform/builder.h"

namespace cpt::platform::gtk {

// The Linux desktop platform: GTK windows with WebKit web views, single instance and deep
// links through the session bus and the command line.
std::unique_ptr<platform::Builder> make_builder();

}  // namespace cpt::platform::gtk
