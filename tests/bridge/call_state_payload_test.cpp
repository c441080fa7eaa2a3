/*
 * Checks read_call_state, which turns the page's `state` argument into active and muted flags,
 * against error texts shaped like those of a strict deserializer. Each case wraps the text in an
 * argument object and reads it with read_page_arguments. It then passes the parsed value together
 * with the members recorded in written order, when the reader kept any, so repeated keys can be
 * told apart. A last test shows the reader also works from a parsed value alone.
 */
#include "bridge/call_state_payload.h"

#include <gtest/gtest.h>

#include "bridge/page_json.h"

namespace cpt::bridge {
namespace {

struct PayloadCase {
    const char* json;     // the `state` argument as the page writes it
    const char* outcome;  // "active,muted" or the reader's error text
};

// Reads `state` from the raw argument text, as the bridge does when the transport keeps it.
std::string read(const std::string& state_text) {
    // Wrapping the raw text in an object lets repeats inside `state` survive: the parsed value
    // keeps one entry per key, but members keeps every pair as written.
    auto arguments = bridge::read_page_arguments(R"({"state":)" + state_text + "}");
    if (!arguments) return "unreadable: " + arguments.error();
    // Members exist only for object arguments, so an array or scalar `state` passes nullptr and is
    // read from the value alone.
    const auto members = arguments->members.find("state");
    auto payload =
        read_call_state(arguments->value["state"],
                        members == arguments->members.end() ? nullptr : &members->second);
    // The reader's error text is returned unchanged so each row can compare it exactly.
    if (!payload) return payload.error();
    return std::string(payload->active ? "true" : "false") + "," +
           (payload->muted ? "true" : "false");
}

class CallStatePayloadRules : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(CallStatePayloadRules, ReadLikeAStrictDeserializer) {
    EXPECT_EQ(read(GetParam().json), GetParam().outcome) << GetParam().json;
}

// The object form needs both booleans and ignores extra keys, even repeated ones, but a repeated
// `active` or `muted` fails. The array form needs exactly two booleans, in the order active,
// muted. Type errors name what was found: 1 is an integer, 1.5 floating point, [] a sequence and
// {} a map. Where `active` is first 1 and then true, the type error is reported rather than the
// duplicate.
INSTANTIATE_TEST_SUITE_P(
    Payloads, CallStatePayloadRules,
    ::testing::Values(
        PayloadCase{R"({"active":true,"muted":false})", "true,false"},
        PayloadCase{R"({"muted":true,"active":false,"extra":[1,{"a":2}]})", "false,true"},
        PayloadCase{R"([true,false])", "true,false"},
        PayloadCase{R"({"active":true})", "missing field `muted`"},
        PayloadCase{R"({"muted":true})", "missing field `active`"},
        PayloadCase{R"({})", "missing field `active`"},
        PayloadCase{R"({"active":true,"active":false,"muted":false})", "duplicate field `active`"},
        PayloadCase{R"({"active":1,"active":true,"muted":false})",
                    "invalid type: integer `1`, expected a boolean"},
        PayloadCase{R"({"extra":1,"extra":2,"active":true,"muted":true})", "true,true"},
        PayloadCase{R"({"active":null,"muted":false})", "invalid type: null, expected a boolean"},
        PayloadCase{R"({"active":true,"muted":"x"})",
                    R"(invalid type: string "x", expected a boolean)"},
        PayloadCase{R"({"active":1.5,"muted":false})",
                    "invalid type: floating point `1.5`, expected a boolean"},
        PayloadCase{R"({"active":[],"muted":false})", "invalid type: sequence, expected a boolean"},
        PayloadCase{R"({"active":{},"muted":false})", "invalid type: map, expected a boolean"},
        PayloadCase{R"([true,false,true])",
                    "invalid length 3, expected struct TrayCallStatePayload with 2 elements"},
        PayloadCase{R"([true])",
                    "invalid length 1, expected struct TrayCallStatePayload with 2 elements"},
        PayloadCase{R"([true,0])", "invalid type: integer `0`, expected a boolean"},
        PayloadCase{R"("x")", R"(invalid type: string "x", expected struct TrayCallStatePayload)"},
        PayloadCase{R"(null)", "invalid type: null, expected struct TrayCallStatePayload"},
        PayloadCase{R"(7)", "invalid type: integer `7`, expected struct TrayCallStatePayload"},
        PayloadCase{R"(true)",
                    "invalid type: boolean `true`, expected struct TrayCallStatePayload"}));

// Without members there is no record of repeats, so only missing fields and wrong types can be
// caught here.
TEST(CallStatePayload, ParsedValueWithoutRawTextIsReadTheSameWay) {
    EXPECT_EQ(read_call_state(nlohmann::json{{"active", true}, {"muted", true}})->muted, true);
    EXPECT_EQ(read_call_state(nlohmann::json{{"active", true}}).error(), "missing field `muted`");
}

}  // namespace
}  // namespace cpt::bridge
