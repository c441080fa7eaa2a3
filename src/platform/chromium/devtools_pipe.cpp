/*
 * Carries DevTools protocol messages over a pair of pipe descriptors, driven by the GLib main
 * loop. Each call gets the next id, is serialized as JSON ending in a NUL byte and queued;
 * whatever the non-blocking write cannot take waits for a writability watch. Incoming bytes are
 * cut into messages by the framer: one with an integer id goes to the reply stored for that id,
 * one with a method goes to the event handler. The shared alive_ flag lets read loops stop if a
 * handler destroys the pipe mid-dispatch, and closing drops pending output and replies before
 * on_closed is told.
 */
#include "platform/chromium/devtools_pipe.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>

namespace cpt::platform::chromium {

using nlohmann::json;

namespace {

// Large enough for any message of the browser's own; page content (bridge payloads, fulfilled
// bodies) beyond this is dropped rather than held.
constexpr std::size_t kMaxMessageBytes = 64u << 20;

// Keeps the other status flags; without O_NONBLOCK a full pipe would stall the main loop instead
// of failing with EAGAIN.
void make_non_blocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

DevToolsPipe::DevToolsPipe(int to_browser, int from_browser, Handlers handlers)
    : out_fd_(to_browser),
      in_fd_(from_browser),
      handlers_(std::move(handlers)),
      framer_(kMaxMessageBytes) {
    make_non_blocking(out_fd_);
    make_non_blocking(in_fd_);
    read_source_ = g_unix_fd_add(in_fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                 &DevToolsPipe::on_readable, this);
}

// Clearing the flag tells a read loop further up the stack, whose handler destroyed the pipe, not
// to touch members again.
DevToolsPipe::~DevToolsPipe() {
    *alive_ = false;
    if (read_source_) g_source_remove(read_source_);
    if (write_source_) g_source_remove(write_source_);
    if (in_fd_ >= 0) ::close(in_fd_);
    if (out_fd_ >= 0) ::close(out_fd_);
}

void DevToolsPipe::send(const std::string& method, json params, const std::string& session,
                        Reply reply) {
    if (!open()) return;
    const int id = next_id_++;
    json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    // Only calls with a reply are remembered; answers to the others find no entry in deliver and
    // are dropped.
    if (reply) replies_.emplace(id, std::move(reply));
    // Invalid UTF-8 in strings is replaced rather than throwing, and the NUL byte marks where the
    // message ends.
    outgoing_ += message.dump(-1, ' ', false, json::error_handler_t::replace);
    outgoing_.push_back('\0');
    write_pending();
}

void DevToolsPipe::write_pending() {
    while (!outgoing_.empty()) {
        ssize_t written = ::write(out_fd_, outgoing_.data(), outgoing_.size());
        if (written > 0) {
            outgoing_.erase(0, static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        // The kernel buffer is full: the rest stays queued, and at most one watch is added however
        // many sends arrive.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!write_source_)
                write_source_ = g_unix_fd_add(out_fd_, G_IO_OUT, &DevToolsPipe::on_writable, this);
            return;
        }
        // The browser's end is gone; the read side reports it.
        outgoing_.clear();
        return;
    }
    // All output is written, so a remaining watch would only fire for nothing.
    if (write_source_) {
        g_source_remove(write_source_);
        write_source_ = 0;
    }
}

gboolean DevToolsPipe::on_writable(gint, GIOCondition, gpointer self) {
    auto* pipe = static_cast<DevToolsPipe*>(self);
    // The source is removed here by returning REMOVE; write_pending adds a new one if needed.
    pipe->write_source_ = 0;
    pipe->write_pending();
    return G_SOURCE_REMOVE;
}

gboolean DevToolsPipe::on_readable(gint, GIOCondition, gpointer self) {
    auto* pipe = static_cast<DevToolsPipe*>(self);
    // This copy outlives the pipe if a handler deletes it during read_available.
    std::shared_ptr<bool> alive = pipe->alive_;
    pipe->read_available();
    if (!*alive) return G_SOURCE_REMOVE;
    if (!pipe->open()) {
        pipe->read_source_ = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void DevToolsPipe::read_available() {
    std::shared_ptr<bool> alive = alive_;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(in_fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // A read of zero means the browser closed its end.
        if (got <= 0) {
            close_pipe();
            return;
        }
        for (const std::string& text : framer_.feed(std::string_view(buffer, got))) {
            dispatch(text);
            // A handler may destroy or close the pipe; the loop stops before using the framer or
            // the descriptor again.
            if (!*alive || !open()) return;
        }
    }
}

void DevToolsPipe::dispatch(const std::string& text) {
    json message = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return;
    // A message of an unexpected shape is dropped: no exception may cross the main loop.
    try {
        deliver(message);
    } catch (const json::exception&) {
    }
}

void DevToolsPipe::deliver(const json& message) {
    auto id = message.find("id");
    if (id != message.end() && id->is_number_integer()) {
        auto waiting = replies_.find(id->get<int>());
        if (waiting == replies_.end()) return;
        // The reply is taken out before running, so each one runs at most once and a repeated id
        // is ignored.
        Reply reply = std::move(waiting->second);
        replies_.erase(waiting);
        reply(message);
        return;
    }
    if (message.contains("method") && handlers_.on_event) handlers_.on_event(message);
}

void DevToolsPipe::close_pipe() {
    ::close(in_fd_);
    ::close(out_fd_);
    // Marked closed so the destructor does not close them a second time.
    in_fd_ = out_fd_ = -1;
    if (write_source_) g_source_remove(write_source_);
    write_source_ = 0;
    outgoing_.clear();
    replies_.clear();
    if (handlers_.on_closed) handlers_.on_closed();
}

}  // namespace cpt::platform::chromium
