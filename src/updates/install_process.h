#pragma once

#include <string>
#include <vector>

namespace cpt::updates {

// Runs a program (found on PATH when the first argument has no slash) with these arguments,
// without a shell, and waits for it. Returns its exit status, or -1 when it could not be
// started or did not exit normally.
int run_program_and_wait(const std::vector<std::string>& arguments);

}  // namespace cpt::updates
