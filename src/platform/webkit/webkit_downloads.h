#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/download_center.h"
#include "platform/gtk/glib_ownership.h"

namespace cpt::platform::webkit {

// Sends every download of `context` that starts while the returned connection lasts through
// `center`: written to the staging folder under a name of its own (WebKit would replace a file
// of the suggested name, and delete it when the download failed), filed away once complete.
// `center` outlives the context's downloads.
[[nodiscard]] gtk::SignalConnection route_downloads(WebKitWebContext* context,
                                                    gtk::DownloadCenter& center);

}  // namespace cpt::platform::webkit
