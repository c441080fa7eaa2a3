#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/glib_ownership.h"

// WebKit's reference-counted boxed types, held like GLib's own.
namespace cpt::platform::gtk {

template <>
struct GLibOwnership<WebKitUserScript> {
    static void release(WebKitUserScript* script) { webkit_user_script_unref(script); }
};

template <>
struct GLibOwnership<WebKitFeatureList> {
    static void release(WebKitFeatureList* features) { webkit_feature_list_unref(features); }
};

}  // namespace cpt::platform::gtk
