#include "platform/webkit/relay_script.h"

#include "platform/page_bridge_script.h"

namespace cpt::platform::webkit {

// location.href is read here, in the bridge world, where page code cannot redefine Location,
// so the shell always learns the address of the frame that really made the call.
std::string relay_script() {
    return platform::relay_script(std::string(R"JS(
  const channel = window.webkit.messageHandlers[')JS") +
                                      kBridgeChannel + R"JS('];
)JS",
                                  R"JS(
    const message = JSON.stringify({
      command: request.command,
      args: request.args,
      frame_url: location.href,
    });
    channel.postMessage(message).then(
      (text) => answer(request.id, String(text)),
      (error) => answer(request.id, JSON.stringify({ ok: false, error: String(error) })));
)JS");
}

}  // namespace cpt::platform::webkit
