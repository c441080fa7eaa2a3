#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/page_json.h"
#include "platform/bridge.h"
#include "result.h"

namespace cpt::bridge {

// "invalid args `<key>` for command `<command>`: <reason>"
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

// The page arguments of one call, read by key with the bridge's argument errors.
class CallArguments {
  public:
    // Fails when the raw argument text cannot be read (malformed, or nested too deeply).
    static Result<CallArguments> of(const platform::Invocation& call);

    // The value under `key`, or the argument error for a missing key or a bytes payload.
    Result<const nlohmann::json*> required(std::string_view key) const;
    // The members of the object under `key` in written order, repeats included, when the raw
    // text was available.
    const tray::JsonMembers* members_of(std::string_view key) const;

    std::string error(std::string_view key, std::string_view reason) const {
        return argument_error(command_, key, reason);
    }

  private:
    std::string command_;
    // Points into the call or into `parsed_`; null for a bytes payload.
    const nlohmann::json* value_ = nullptr;
    std::unique_ptr<PageArguments> parsed_;
};

}  // namespace cpt::bridge
