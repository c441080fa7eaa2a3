/*
 * Parses JSON with a callback that stops at the first object or array opening at depth `deepest`
 * or more. That case is reported as a nesting failure whether the parser then returns or throws.
 */
#include "updates/bounded_json.h"

#include <string>

namespace cpt::updates {

Result<nlohmann::json> parse_bounded_json(std::string_view text, int deepest) {
    using nlohmann::json;
    bool too_deep = false;
    const json::parser_callback_t refuse_deep_values =
        [&too_deep, deepest](int depth, json::parse_event_t event, json&) {
            const bool opens = event == json::parse_event_t::object_start ||
                               event == json::parse_event_t::array_start;
            if (opens && depth >= deepest) too_deep = true;
            return !too_deep;
        };
    const auto nested_too_deep = [deepest] {
        return fail("the JSON document is nested deeper than " + std::to_string(deepest) +
                    " levels");
    };
    try {
        json document = json::parse(text, refuse_deep_values);
        // Returning false from the callback can drop the value without an exception, so the flag
        // is checked after success as well as in the catch.
        if (too_deep) return nested_too_deep();
        return document;
    } catch (const json::exception& error) {
        if (too_deep) return nested_too_deep();
        return fail(error.what());
    }
}

}  // namespace cpt::updates
