/*
 * Prepares the process, builds the GTK builder, and hands the command line, the environment lookup
 * and standard error to the launch routine, whose result becomes the exit status.
 */
#include "lib.h"

#include <cstdlib>
#include <iostream>

#include "config/process_arguments.h"
#include "platform/gtk/gtk_builder.h"
#include "platform/gtk/process_setup.h"
#include "startup/launch.h"

namespace cpt {

void run() {
    platform::gtk::reserve_standard_descriptors();
    platform::gtk::route_glib_messages_to_log();
    auto builder = platform::gtk::make_builder();
    startup::LaunchInputs inputs{config::process_arguments(), config::process_environment,
                                 std::cerr};
    // std::exit ends the process with launch's code, so run never returns to its caller.
    std::exit(startup::launch(*builder, inputs));
}

}  // namespace cpt
