#pragma once

#include "platform/services.h"

namespace cpt::platform::gtk {

// Hands URLs and folders to the desktop's default handler for them and does not wait.
class GioOpener : public Opener {
  public:
    Result<void> open_url(const std::string& url) override;
    Result<void> open_path(const std::string& path) override;
};

}  // namespace cpt::platform::gtk
