/*
 * Tests a URL against either engine's app-local origin: the custom scheme by host, otherwise the
 * whole origin.
 */
#include "platform/app_local.h"

namespace cpt::platform {

bool is_app_local(const web::Url& url) {
    if (url.scheme() == kAppLocalScheme) return url.host() == kAppLocalHost;
    return url.origin() == kInterceptedAppLocalOrigin;
}

}  // namespace cpt::platform
