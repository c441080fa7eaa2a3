#pragma once

#include <span>
#include <string_view>

#include "bridge/arguments.h"
#include "bridge/grants.h"
#include "platform/app.h"
#include "platform/bridge.h"

namespace cpt::bridge {

// The built-in services' commands that this shell offers: the notification service, focusing
// and showing the calling web view, and the opener's open-url used by the link-click script.
// Any other name is not handled. `grants` are those that let the call through (their scope);
// `product_name` titles the notifications that bring no title of their own.
platform::CommandOutcome run_builtin_command(platform::App& app, const platform::Invocation& call,
                                             const CallArguments& arguments,
                                             std::span<const Grant* const> grants,
                                             std::string_view product_name);

}  // namespace cpt::bridge
