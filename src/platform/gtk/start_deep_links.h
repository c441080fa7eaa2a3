#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace cpt::platform::gtk {

// The links a desktop hands over by starting the executable with them as arguments.
std::vector<std::string> deep_link_arguments(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes);

// The arguments a restart after an update passes on: the original ones without any deep link,
// which the first run has already followed (a link to the inspector would toggle it again).
std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& schemes);

// Deep links of this platform: the desktop starts the executable with the link as an argument,
// so the only delivery the service itself sees is the one that started the process; later
// links come through a second launch.
class StartDeepLinks : public DeepLinkService {
  public:
    void set_start_links(std::vector<std::string> links);
    std::optional<std::vector<std::string>> current() override { return links_; }

  private:
    std::optional<std::vector<std::string>> links_;
};

}  // namespace cpt::platform::gtk
