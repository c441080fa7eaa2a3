// Lets an end-to-end test stop an install at a named step and kill it there: the install
// writes the marker file, then waits until the test ends it.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "updates/install_steps.h"

namespace cpt::updates {

void install_step_reached(std::string_view step) {
    const char* pause_at = std::getenv("CPT_DESKTOP_TEST_PAUSE_AT");
    const char* marker = std::getenv("CPT_DESKTOP_TEST_PAUSE_MARKER");
    if (pause_at == nullptr || step != pause_at) return;
    if (marker != nullptr && *marker != '\0') {
        std::ofstream(marker) << step << '\n';
    }
    for (;;) pause();
}

}  // namespace cpt::updates
