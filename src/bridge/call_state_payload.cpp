/*
 * Turns the page's call-state value into a TrayCallStatePayload. The value may be a two-element
 * array of booleans or an object with `active` and `muted`. read_call_state picks the shape. For
 * an object it builds name/value views, taken from the raw member list when one is given so that
 * repeated names stay visible, and from the parsed object otherwise, and read_members walks those
 * views once.
 */
#include "bridge/call_state_payload.h"

#include <optional>

#include "bridge/json_errors.h"

namespace cpt::bridge {

namespace {

using nlohmann::json;

constexpr std::string_view kStructName = "struct TrayCallStatePayload";

Result<bool> read_flag(const json& value) {
    if (!value.is_boolean()) return fail(invalid_type_error(value, "a boolean"));
    return value.get<bool>();
}

Result<TrayCallStatePayload> read_array(const json& array) {
    const std::string expectation = std::string(kStructName) + " with 2 elements";
    // Length is checked before indexing, so [true] fails as "invalid length 1, expected struct
    // TrayCallStatePayload with 2 elements" and nothing past the end is read.
    if (array.size() != 2) {
        return fail("invalid length " + std::to_string(array.size()) + ", expected " + expectation);
    }
    CPT_TRY(auto active, read_flag(array[0]));
    CPT_TRY(auto muted, read_flag(array[1]));
    return TrayCallStatePayload{active, muted};
}

using MemberViews = std::vector<std::pair<std::string_view, const json*>>;

Result<TrayCallStatePayload> read_members(const MemberViews& members) {
    std::optional<bool> active;
    std::optional<bool> muted;
    // Members are taken in the page's order, so the first problem met is the one reported.
    for (const auto& [name, value] : members) {
        // Names other than these two get no slot and are skipped; a second `active` or `muted`
        // fails even when both copies hold the same value.
        std::optional<bool>* field = name == "active"  ? &active
                                     : name == "muted" ? &muted
                                                       : nullptr;
        if (!field) continue;
        if (field->has_value()) return fail("duplicate field `" + std::string(name) + "`");
        CPT_TRY(auto flag, read_flag(*value));
        *field = flag;
    }
    if (!active) return fail("missing field `active`");
    if (!muted) return fail("missing field `muted`");
    return TrayCallStatePayload{*active, *muted};
}

}  // namespace

Result<TrayCallStatePayload> read_call_state(const json& value, const JsonMembers* members) {
    if (value.is_array()) return read_array(value);
    if (!value.is_object()) return fail(invalid_type_error(value, kStructName));
    MemberViews views;
    if (members) {
        for (const auto& [name, member] : *members) views.emplace_back(name, &member);
    } else {
        for (auto it = value.begin(); it != value.end(); ++it) views.emplace_back(it.key(), &*it);
    }
    return read_members(views);
}

}  // namespace cpt::bridge
