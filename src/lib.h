#pragma once

namespace cpt {

// Starts the shell and runs it until the process ends; does not return while the shell runs.
void run();

}  // namespace cpt
