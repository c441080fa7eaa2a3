/*
 * Downloads an image with libcurl on a GTask worker thread, then decodes and scales it when the
 * task finishes on the main thread. A heap Fetch carries the URL, the collected bytes and the
 * callback. The task owns the Fetch as its task data and deletes it when the task is freed.
 * download and finished use the Fetch one after the other, never at once. download clears the
 * bytes on every failure, and empty bytes decode to null, so `done` sees one form of failure.
 */
#include "platform/gtk/notification_image.h"

#include <curl/curl.h>

#include <algorithm>

#include "platform/gtk/glib_ownership.h"

namespace cpt::platform::gtk {

namespace {

constexpr long kConnectSeconds = 5;
constexpr long kTotalSeconds = 10;
constexpr int kLargestSide = 128;

struct Fetch {
    std::string url;
    std::string bytes;
    std::function<void(GdkPixbuf*)> done;
};

// Appends each chunk curl hands over. For example, with 1,000,000 bytes already held, a
// 100,000-byte chunk would pass the 1,048,576-byte cap and end the transfer.
size_t collect(char* data, size_t size, size_t count, void* into) {
    auto& bytes = static_cast<Fetch*>(into)->bytes;
    const size_t length = size * count;
    // Returning less than was given stops the transfer.
    if (bytes.size() + length > static_cast<size_t>(kMaxNotificationImageBytes)) return 0;
    bytes.append(data, length);
    return length;
}

void download(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* fetch = static_cast<Fetch*>(data);
    CURL* handle = curl_easy_init();
    long status = 0;
    CURLcode result = CURLE_FAILED_INIT;
    if (handle) {
        curl_easy_setopt(handle, CURLOPT_URL, fetch->url.c_str());
        // Both the first request and every redirect target are limited to https, so a redirect
        // cannot move the fetch to another scheme.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE, kMaxNotificationImageBytes);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTotalSeconds);
        // Keeps curl from using signals for its timeouts, which it must not do on a worker thread
        // of a multi-threaded process.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, fetch);
        result = curl_easy_perform(handle);
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(handle);
    }
    // Any curl error, including too many redirects or a cut-off transfer, or any status other than
    // 200, leaves no bytes behind.
    if (result != CURLE_OK || status != 200) fetch->bytes.clear();
    // The boolean itself is never read; finished takes the outcome from fetch->bytes.
    g_task_return_boolean(task, TRUE);
}

OwnedObject<GdkPixbuf> decoded(const std::string& bytes) {
    // An empty buffer means the fetch failed, and it yields a null image without creating a
    // loader.
    if (bytes.empty()) return {};
    OwnedObject<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    const bool read =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                bytes.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    // The pixbuf belongs to the loader, so only the scaled copy outlives this function.
    GdkPixbuf* image = read ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    OwnedObject<GdkPixbuf> scaled;
    if (image) {
        const int width = gdk_pixbuf_get_width(image), height = gdk_pixbuf_get_height(image);
        // The longest side is brought down to 128 and smaller images are kept as they are. For
        // example, 512x256 gives a scale of 0.25, so 128x64, and 64x32 keeps scale 1. The
        // std::max(1, …) keeps a thin side from reaching 0: 1000x2 becomes 128x1.
        const double scale = std::min(1.0, double(kLargestSide) / std::max(width, height));
        scaled.reset(gdk_pixbuf_scale_simple(image, std::max(1, int(width * scale)),
                                             std::max(1, int(height * scale)),
                                             GDK_INTERP_BILINEAR));
    }
    // When the write failed, the && skipped the close, so the loader is closed here before it is
    // released.
    if (!read) gdk_pixbuf_loader_close(loader.get(), nullptr);
    return scaled;
}

void finished(GObject*, GAsyncResult* result, gpointer) {
    GTask* task = G_TASK(result);
    auto* fetch = static_cast<Fetch*>(g_task_get_task_data(task));
    GCancellable* cancellable = g_task_get_cancellable(task);
    // A cancelled fetch never calls `done`, even when the download ran to its end; the Fetch is
    // still deleted along with the task.
    if (cancellable && g_cancellable_is_cancelled(cancellable)) return;
    OwnedObject<GdkPixbuf> image = decoded(fetch->bytes);
    fetch->done(image.get());
}

}  // namespace

void fetch_notification_image(const std::string& url, GCancellable* cancellable,
                              std::function<void(GdkPixbuf*)> done) {
    // Owned by the task from the next statement on, never by the caller.
    auto* fetch = new Fetch{url, {}, std::move(done)};
    // The running task keeps a reference of its own until it has finished.
    OwnedObject<GTask> task(g_task_new(nullptr, cancellable, finished, nullptr));
    g_task_set_task_data(task.get(), fetch,
                         [](gpointer data) { delete static_cast<Fetch*>(data); });
    g_task_run_in_thread(task.get(), download);
}

}  // namespace cpt::platform::gtk
