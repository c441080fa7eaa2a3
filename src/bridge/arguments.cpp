/*
 * Builds the bridge's argument error texts and reads a call's page arguments by key. required
 * parses the raw argument text on its first use and caches the outcome, success or failure, in
 * parsed_, which later calls reuse. members_of reads only that cache, so it returns null until
 * required has read the text successfully. The Invocation is held by reference and must outlive
 * the reader.
 */
#include "bridge/arguments.h"

#include "platform/bridge_message.h"

namespace cpt::bridge {

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return text;
}

std::string oversized_arguments_error(const platform::Invocation& call) {
    // No raw text (a bytes payload) or text within the byte limit gives "", meaning the call may
    // go on.
    if (!call.raw_args || call.raw_args->size() <= platform::kMaxArgumentTextBytes) return {};
    return "invalid args for command `" + call.command +
           "`: the argument text is longer than 1 MiB";
}

Result<const nlohmann::json*> CallArguments::required(std::string_view key) const {
    const std::string& command = call_.command;
    // Absent raw text means the call carried a bytes payload, so no key can be read.
    if (!call_.raw_args) {
        return fail(error(key, "command " + command + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
    }
    // Cached failures are reused too: on unreadable text, every key returns the same parse error
    // without parsing again.
    if (!parsed_) parsed_ = read_page_arguments(*call_.raw_args);
    if (!*parsed_) return fail(error(key, parsed_->error()));
    const auto& object = (*parsed_)->value;
    // Arguments that are not a JSON object report the key as not found.
    if (object.is_object()) {
        auto found = object.find(key);
        if (found != object.end()) return &*found;
    }
    return fail(error(key, "command " + command + " missing required key " + std::string(key)));
}

const JsonMembers* CallArguments::members_of(std::string_view key) const {
    // Null until required has parsed the text successfully, and for any key that has no recorded
    // members.
    if (!parsed_ || !*parsed_) return nullptr;
    const auto& members = (*parsed_)->members;
    auto found = members.find(std::string(key));
    return found == members.end() ? nullptr : &found->second;
}

}  // namespace cpt::bridge
