#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/chromium/message_framer.h"

namespace cpt::platform::chromium {

// The DevTools protocol over the browser's pipe, on the GLib main loop: commands go out as JSON
// texts ending in NUL, replies come back matched by id, events go to one handler. Nothing here
// blocks: output waits in a queue until the pipe takes it.
class DevToolsPipe {
  public:
    // The whole reply message: {"id", "result"} or {"id", "error"}.
    using Reply = std::function<void(const nlohmann::json& reply)>;

    struct Handlers {
        std::function<void(const nlohmann::json& event)> on_event;
        // Told once when the browser's end closes; nothing is sent or received afterwards.
        std::function<void()> on_closed;
    };

    // Takes ownership of both descriptors.
    DevToolsPipe(int to_browser, int from_browser, Handlers handlers);
    ~DevToolsPipe();
    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;

    // Sends one command, to the browser or to the attached target of `session`.
    void send(const std::string& method, nlohmann::json params, const std::string& session = {},
              Reply reply = nullptr);
    bool open() const { return in_fd_ >= 0; }
    // Events and the close are no longer reported; replies still arrive.
    void stop_listening() { handlers_ = {}; }

  private:
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
    static gboolean on_writable(gint fd, GIOCondition condition, gpointer self);
    void read_available();
    void write_pending();
    void dispatch(const std::string& text);
    void deliver(const nlohmann::json& message);
    void close_pipe();

    int out_fd_;
    int in_fd_;
    Handlers handlers_;
    guint read_source_ = 0;
    guint write_source_ = 0;
    std::string outgoing_;
    MessageFramer framer_;
    int next_id_ = 1;
    std::map<int, Reply> replies_;
    // Cleared by the destructor, so that a handler that destroys the pipe ends the read loop.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cpt::platform::chromium
