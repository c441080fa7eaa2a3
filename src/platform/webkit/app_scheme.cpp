/*
 * Serves the app-local URI scheme from an AssetHandler. Each request's path goes to the handler,
 * and its body, MIME type and optional Content-Security-Policy come back as a finished response.
 * register_app_scheme keeps a heap copy of the handler alive for as long as WebKit holds the
 * scheme and marks the scheme as secure.
 */
#include "platform/webkit/app_scheme.h"

#include <string>

#include "platform/gtk/glib_ownership.h"

namespace cpt::platform::webkit {

namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& assets = *static_cast<const AssetHandler*>(data);
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    // A missing or empty path asks the handler for "/".
    AssetResponse asset = assets(path && *path ? path : "/");

    // g_bytes_new copies the asset bytes, so the body does not depend on asset after this function
    // returns.
    gtk::Owned<GBytes> body(g_bytes_new(asset.body.data(), asset.body.size()));
    gtk::OwnedObject<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
    gtk::OwnedObject<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset.body.size())));
    webkit_uri_scheme_response_set_content_type(response.get(), asset.mime_type.c_str());
    // The status is always 200; nothing in AssetResponse is used to pick another.
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset.mime_type.c_str());
    if (!asset.content_security_policy.empty())
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    asset.content_security_policy.c_str());
    // The response takes the headers over.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, AssetHandler assets) {
    const std::string scheme(kAppLocalScheme);
    // The handler serves for the life of the process, as the context does.
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(), serve, new AssetHandler(std::move(assets)),
        [](gpointer handler) { delete static_cast<AssetHandler*>(handler); });
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), scheme.c_str());
}

}  // namespace cpt::platform::webkit
