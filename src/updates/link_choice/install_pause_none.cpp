/*
 * Passes each install step straight through, so installs never pause.
 */
#include "updates/install_steps.h"

namespace cpt::updates {

void install_step_reached(std::string_view) {}

}  // namespace cpt::updates
