/*
 * Decides whether a failed top-level load shows the offline page, by comparing the failed URL with
 * the app URL's origin and address.
 */
#include "window/offline_rule.h"

namespace cpt::window {

bool shows_offline_page(const web::Url& app_url, const platform::LoadFailure& failure) {
    auto failed = web::parse_url(failure.url);
    // Opaque origins serialise alike as "null", so they are never taken as the app's own.
    if (!failed || failed->origin() != app_url.origin() || failed->origin() == "null") return false;
    // A status of 0 means no HTTP answer came at all.
    if (failure.http_status == 0) return true;
    return failure.http_status >= 500 && failure.http_status <= 599 &&
           failed->href() == app_url.href();
}

}  // namespace cpt::window
