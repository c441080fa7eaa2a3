#pragma once

#include <span>

#include "bridge/grants.h"
#include "platform/app.h"
#include "platform/bridge.h"

namespace cpt::bridge {

// Answers one page call: the access check first, then the shell's own commands and the
// built-in services' commands that this shell offers. Never throws, whatever the page sent.
platform::CommandOutcome dispatch_command(platform::App& app, const platform::Invocation& call);

// The command handler behind the access check, for a call that `grants` let through.
platform::CommandOutcome run_granted_command(platform::App& app, const platform::Invocation& call,
                                             std::span<const Grant* const> grants);

}  // namespace cpt::bridge
