#pragma once

#include <span>
#include <string_view>

#include "bridge/grants.h"
#include "platform/app.h"
#include "platform/bridge.h"

namespace cpt::bridge {

// Answers one page call: the access check first, then the shell's own commands and the
// built-in services' commands that this shell offers. Never throws, whatever the page sent.
// `product_name` titles the page's notifications that bring no title of their own.
platform::CommandOutcome dispatch_command(platform::App& app, const platform::Invocation& call,
                                          std::string_view product_name);

// The command handler behind the access check, for a call that `grants` let through.
platform::CommandOutcome run_granted_command(platform::App& app, const platform::Invocation& call,
                                             std::span<const Grant* const> grants,
                                             std::string_view product_name);

}  // namespace cpt::bridge
