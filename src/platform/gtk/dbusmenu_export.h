#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/glib_ownership.h"
#include "platform/services.h"

typedef struct _DbusmenuServer DbusmenuServer;

namespace cpt::platform::gtk {

// The dbusmenu label that shows `text` as it is: hosts read an underscore as the mark of an
// access key and show only a doubled one.
std::string dbusmenu_label(std::string_view text);

// A flat menu of plain items, published on the session bus over com.canonical.dbusmenu so that
// a tray host can show it. Choosing an item reports its identifier from the main loop, after
// the host's request has been answered, so the handler may replace the menu.
class DbusmenuExport {
  public:
    using ItemHandler = std::function<void(const std::string& item_id)>;

    DbusmenuExport(const char* object_path, ItemHandler on_item);
    DbusmenuExport(const DbusmenuExport&) = delete;
    DbusmenuExport& operator=(const DbusmenuExport&) = delete;

    // Publishes a new menu in place of the old one: hosts are told the layout changed.
    void set_items(const std::vector<MenuItem>& items);

  private:
    OwnedObject<DbusmenuServer> server_;
    // Shared with the activations still waiting in the main loop, which skip a handler whose
    // menu is gone.
    std::shared_ptr<ItemHandler> on_item_;
};

}  // namespace cpt::platform::gtk
