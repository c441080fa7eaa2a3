/*
 * Turns a JSON value from the page into a TrayCallStatePayload, using a strict deserializer's
 * error texts. A two-element array is read by position. An object is read member by member, either
 * from the supplied raw member list, which keeps duplicates, or from the parsed object itself. Any
 * other value fails with an "invalid type" message.
 */
#include "tray/call_state_payload.h"

#include <optional>

namespace cpt::tray {

namespace {

using nlohmann::json;

// Named in the "expected" part of type and length errors.
constexpr std::string_view kStructName = "struct TrayCallStatePayload";

// How a strict deserializer names a JSON value that it did not expect.
std::string describe_unexpected(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case json::value_t::string:
            // Strings are dumped with their quotes, and invalid UTF-8 is replaced instead of
            // throwing.
            return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::array:
            return "sequence";
        case json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

std::string invalid_type(const json& value, std::string_view expected) {
    return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

Result<bool> read_flag(const json& value) {
    if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

Result<TrayCallStatePayload> read_array(const json& array) {
    const std::string expectation = std::string(kStructName) + " with 2 elements";
    // For example, [true] fails with "invalid length 1, expected struct TrayCallStatePayload with
    // 2 elements".
    if (array.size() != 2) {
        return fail("invalid length " + std::to_string(array.size()) + ", expected " + expectation);
    }
    auto active = read_flag(array[0]);
    if (!active) return fail(active.error());
    auto muted = read_flag(array[1]);
    if (!muted) return fail(muted.error());
    return TrayCallStatePayload{*active, *muted};
}

using MemberViews = std::vector<std::pair<std::string_view, const json*>>;

Result<TrayCallStatePayload> read_members(const MemberViews& members) {
    std::optional<bool> active;
    std::optional<bool> muted;
    // Members are taken in the page's order, so the first problem met is the one reported.
    for (const auto& [name, value] : members) {
        // Member names other than active and muted are skipped.
        std::optional<bool>* field = name == "active" ? &active : name == "muted" ? &muted : nullptr;
        if (!field) continue;
        // Duplicates can only be seen in the raw member list; a parsed object holds a single value
        // per name.
        if (field->has_value()) return fail("duplicate field `" + std::string(name) + "`");
        auto flag = read_flag(*value);
        if (!flag) return fail(flag.error());
        *field = *flag;
    }
    // active is checked first, so {"muted": true} reports "missing field `active`" and {"active":
    // true} reports "missing field `muted`".
    if (!active) return fail("missing field `active`");
    if (!muted) return fail("missing field `muted`");
    return TrayCallStatePayload{*active, *muted};
}

}  // namespace

Result<TrayCallStatePayload> read_call_state(const json& value, const JsonMembers* members) {
    if (value.is_array()) return read_array(value);
    if (!value.is_object()) return fail(invalid_type(value, kStructName));
    MemberViews views;
    if (members) {
        for (const auto& [name, member] : *members) views.emplace_back(name, &member);
    } else {
        // Without a member list, the parsed object's own iteration order is used.
        for (auto it = value.begin(); it != value.end(); ++it) views.emplace_back(it.key(), &*it);
    }
    return read_members(views);
}

}  // namespace cpt::tray
