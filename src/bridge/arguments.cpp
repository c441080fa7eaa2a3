#include "bridge/arguments.h"

namespace cpt::bridge {

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return text;
}

Result<CallArguments> CallArguments::of(const platform::Invocation& call) {
    CallArguments arguments;
    arguments.command_ = call.command;
    if (call.raw_args) {
        auto parsed = read_page_arguments(*call.raw_args);
        if (!parsed)
            return fail("invalid args for command `" + call.command + "`: " + parsed.error());
        arguments.parsed_ = std::make_unique<PageArguments>(std::move(*parsed));
        arguments.value_ = &arguments.parsed_->value;
    } else if (call.args) {
        arguments.value_ = &*call.args;
    }
    return arguments;
}

Result<const nlohmann::json*> CallArguments::required(std::string_view key) const {
    if (!value_) {
        return fail(error(key, "command " + command_ + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
    }
    const auto& object = *value_;
    if (object.is_object()) {
        auto found = object.find(key);
        if (found != object.end()) return &*found;
    }
    return fail(error(key, "command " + command_ + " missing required key " + std::string(key)));
}

const tray::JsonMembers* CallArguments::members_of(std::string_view key) const {
    if (!parsed_) return nullptr;
    auto found = parsed_->members.find(std::string(key));
    return found == parsed_->members.end() ? nullptr : &found->second;
}

}  // namespace cpt::bridge
