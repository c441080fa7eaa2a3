/*
 * Asks one yes-or-no question in a modal dialog with a Cancel button and a confirm button labelled
 * by the caller, blocks until it is answered, destroys the dialog and reports whether the confirm
 * button was the one chosen.
 */
#include "platform/gtk/confirmation_dialog.h"

namespace cpt::platform::gtk {

bool ask_to_confirm(GtkWindow* parent, const Confirmation& confirmation) {
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", confirmation.question.c_str());
    if (const char* name = g_get_application_name()) gtk_window_set_title(GTK_WINDOW(dialog), name);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL,
                           confirmation.confirm_label.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_widget_grab_focus(
        gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL));
    // Closing the window or pressing Escape gives a response other than ACCEPT, which is read as a
    // refusal.
    const gint answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return answer == GTK_RESPONSE_ACCEPT;
}

}  // namespace cpt::platform::gtk
