#pragma once

#include <gtest/gtest.h>

#include <string>

namespace cpt::e2e {

// The web engine this run of a test program drives ("webkit" or "chromium"): every end-to-end
// program runs once per engine, chosen by CPT_E2E_ENGINE.
const std::string& engine();

// The origin on which the engine serves the shell's own page.
std::string app_local_origin();

}  // namespace cpt::e2e

// Skips the rest of a test on `name`, saying why; the reason shows in the test output.
#define CPT_SKIP_ON_ENGINE(name, reason)                                                         \
    do {                                                                                         \
        if (::cpt::e2e::engine() == (name)) GTEST_SKIP() << "on " << (name) << ": " << (reason); \
    } while (false)
