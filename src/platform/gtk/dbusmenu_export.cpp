#include "platform/gtk/dbusmenu_export.h"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

namespace cpt::platform::gtk {
namespace {

struct Activation {
    std::weak_ptr<DbusmenuExport::ItemHandler> handler;
    std::string item_id;
};

gboolean run_activation(gpointer data) {
    const auto* activation = static_cast<const Activation*>(data);
    if (const auto handler = activation->handler.lock()) (*handler)(activation->item_id);
    return G_SOURCE_REMOVE;
}

void on_item_activated(DbusmenuMenuitem*, guint /*timestamp*/, gpointer data) {
    // The handler commonly rebuilds the menu, which frees the item being activated; it runs
    // once the library is done with the item.
    const auto* activation = static_cast<const Activation*>(data);
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &run_activation, new Activation(*activation),
                    [](gpointer copy) { delete static_cast<Activation*>(copy); });
}

}  // namespace

std::string dbusmenu_label(std::string_view text) {
    std::string label;
    label.reserve(text.size());
    for (char c : text) {
        if (c == '_') label.push_back('_');
        label.push_back(c);
    }
    return label;
}

DbusmenuExport::DbusmenuExport(const char* object_path, ItemHandler on_item)
    : server_(dbusmenu_server_new(object_path)),
      on_item_(std::make_shared<ItemHandler>(std::move(on_item))) {}

void DbusmenuExport::set_items(const std::vector<MenuItem>& items) {
    OwnedObject<DbusmenuMenuitem> root(dbusmenu_menuitem_new());
    for (const MenuItem& item : items) {
        OwnedObject<DbusmenuMenuitem> entry(dbusmenu_menuitem_new());
        dbusmenu_menuitem_property_set(entry.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                       dbusmenu_label(item.text).c_str());
        // The handler lives as long as the item, which the menu owns once it is appended.
        g_signal_connect_data(
            entry.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(&on_item_activated),
            new Activation{on_item_, item.id},
            [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
            GConnectFlags{});
        dbusmenu_menuitem_child_append(root.get(), entry.get());
    }
    dbusmenu_server_set_root(server_.get(), root.get());
}

}  // namespace cpt::platform::gtk
