/*
 * Sends each download of a web context through a DownloadCenter, which keeps the staging folder
 * and the finished files. route_downloads listens for "download-started". Each download then gets
 * a DownloadTask stored as object data on it, which lives exactly as long as the download.
 * "decide-destination" gives the download a random staging file. "failed" records what went wrong.
 * "finished", which also follows a failure, hands the file to the center as done or failed.
 */
#include "platform/webkit/webkit_downloads.h"

#include <string>

namespace cpt::platform::webkit {

namespace {

// What one download needs to be filed away or reported when it ends.
struct DownloadTask {
    gtk::DownloadCenter* center;
    // Empty until "decide-destination" succeeds, so a download cancelled there reaches the center
    // with an empty path.
    std::filesystem::path staged;
    std::string suggested_name;
    std::string failure;  // set when WebKit reported one
};

DownloadTask* task_of(WebKitDownload* download) {
    return static_cast<DownloadTask*>(g_object_get_data(G_OBJECT(download), "cpt-download"));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_filename, gpointer) {
    DownloadTask* task = task_of(download);
    task->suggested_name = suggested_filename ? suggested_filename : "";
    // A random UUID as the file name keeps two downloads with the same suggested name apart in the
    // staging folder.
    const gtk::Owned<gchar> token(g_uuid_string_random());
    auto staged = task->center->staging_file(std::string(token.get()) + ".part");
    if (!staged) {
        task->failure = staged.error();
        // Cancelling still leads WebKit to emit "failed" and then "finished", so the center hears
        // of this download with the staging error.
        webkit_download_cancel(download);
        return TRUE;
    }
    task->staged = *staged;
    const gtk::Owned<gchar> uri(g_filename_to_uri(staged->c_str(), nullptr, nullptr));
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* task = static_cast<DownloadTask*>(data);
    // A failure set earlier, such as the staging error, is kept rather than replaced by WebKit's
    // cancellation message.
    if (task->failure.empty()) task->failure = error ? error->message : "unknown error";
}

// Emitted after "failed" as well.
void on_finished(WebKitDownload*, gpointer data) {
    auto* task = static_cast<DownloadTask*>(data);
    if (task->failure.empty())
        task->center->finished(task->staged, task->suggested_name);
    else
        task->center->failed(task->staged, task->suggested_name, task->failure);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer center) {
    // The download's object data owns the task and deletes it with the download, so the raw
    // pointer given to the handlers below stays valid while they can fire.
    auto* task = new DownloadTask{static_cast<gtk::DownloadCenter*>(center), {}, {}, {}};
    g_object_set_data_full(G_OBJECT(download), "cpt-download", task,
                           [](gpointer task) { delete static_cast<DownloadTask*>(task); });
    webkit_download_set_allow_overwrite(download, FALSE);
    // No user data is passed here; this handler finds the task through task_of instead.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), task);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), task);
}

}  // namespace

gtk::SignalConnection route_downloads(WebKitWebContext* context, gtk::DownloadCenter& center) {
    return {context, "download-started", G_CALLBACK(on_download_started), &center};
}

}  // namespace cpt::platform::webkit
