#pragma once

#include "platform/app.h"
#include "platform/bridge.h"

namespace cpt::bridge {

// Answers one page call: the access check first, then the shell's own commands and the
// built-in services' commands that this shell offers. Never throws, whatever the page sent.
platform::CommandOutcome dispatch_command(platform::App& app, const platform::Invocation& call);

}  // namespace cpt::bridge
