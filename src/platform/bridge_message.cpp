#include "platform/bridge_message.h"

namespace cpt::platform {

using nlohmann::json;

Result<Invocation> parse_bridge_message(std::string_view text) {
    if (text.size() > kMaxBridgeMessageBytes) return fail("bridge message too large");
    return bridge_invocation(json::parse(text, nullptr, /*allow_exceptions=*/false));
}

Result<Invocation> bridge_invocation(const json& message) {
    if (!message.is_object()) return fail("malformed bridge message");
    auto command = message.find("command");
    auto frame_url = message.find("frame_url");
    auto args = message.find("args");
    if (command == message.end() || !command->is_string() || frame_url == message.end() ||
        !frame_url->is_string() || args == message.end())
        return fail("malformed bridge message");

    Invocation call;
    call.command = command->get<std::string>();
    call.frame_url = frame_url->get<std::string>();
    if (args->is_string()) {
        // The text goes on as sent, so that the command's own reader judges it and reports
        // what a parsed value cannot show (members given twice).
        call.raw_args = args->get<std::string>();
    } else if (!args->is_null()) {
        return fail("malformed bridge message");
    }
    return call;
}

namespace {
// Command names and messages come from the page and may hold invalid UTF-8.
std::string dump(const json& answer) {
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}
}  // namespace

std::string bridge_error_answer(const std::string& message) {
    return dump(json{{"ok", false}, {"error", message}});
}

std::string bridge_answer(const std::string& command, const CommandOutcome& outcome) {
    if (!outcome) return bridge_error_answer("Command " + command + " not found");
    if (!*outcome) return bridge_error_answer(outcome->error());
    return dump(json{{"ok", true}, {"value", outcome->value()}});
}

}  // namespace cpt::platform
