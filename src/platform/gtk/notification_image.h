#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <string>

namespace cpt::platform::gtk {

// Fetches the image a page named for its notification, off the main thread: https only, also
// after redirects, at most kMaxNotificationImageBytes, within a few seconds, scaled down to a
// bubble's size. `done` runs on the main thread with the image, or null when it could not be
// had, unless `cancellable` was cancelled first; the image is valid during the call only.
void fetch_notification_image(const std::string& url, GCancellable* cancellable,
                              std::function<void(GdkPixbuf*)> done);

inline constexpr long kMaxNotificationImageBytes = 1 << 20;

}  // namespace cpt::platform::gtk
