#pragma once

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

// The refusal of a call whose argument text is longer than the bridge takes, or "" when its
// length is within bounds.
std::string oversized_arguments_error(const platform::Invocation& call);

// The page arguments of one call, read by key with the bridge's argument errors. The argument
// text is parsed once, when a command first reads a key: keys that no command reads are never
// looked at, so text that cannot be read fails only the commands that take page arguments.
class CallArguments {
  public:
    explicit CallArguments(const platform::Invocation& call) : call_(call) {}

    // The value under `key`, or the argument error for a missing key, unreadable argument text
    // or a bytes payload.
    Result<const nlohmann::json*> required(std::string_view key) const;
    // The members of the object under `key` in written order, repeats included, once the text
    // has been read.
    const JsonMembers* members_of(std::string_view key) const;

    std::string error(std::string_view key, std::string_view reason) const {
        return argument_error(call_.command, key, reason);
    }

  private:
    const platform::Invocation& call_;
    mutable std::optional<Result<PageArguments>> parsed_;
};

}  // namespace cpt::bridge
