/*
 * Parses a page's argument text through nlohmann's SAX interface into a PageArguments value.
 * BoundedReader keeps a stack of pointers to the open containers and a parallel stack of pending
 * keys, and inserts each scalar or container into its parent; opening a container past
 * kMaxPageJsonDepth stops the parse. While a top-level member's object is being filled, it also
 * records that object's direct members in written order. Errors reported by callback and errors
 * thrown both become plain failure texts.
 */
#include "bridge/page_json.h"

#include <optional>
#include <vector>

namespace cpt::bridge {

namespace {

using nlohmann::json;

// The reader's own words without its internal error code, and without the echo of what it last
// read, which is the page's text.
std::string plain_parse_error(std::string_view text) {
    if (text.starts_with("[json.exception.")) {
        auto code_end = text.find("] ");
        if (code_end != std::string_view::npos) text.remove_prefix(code_end + 2);
    }
    text = text.substr(0, text.find("; last read: "));
    return std::string(text);
}

// Builds the value on an explicit stack, so the depth bound holds before anything recurses.
class BoundedReader : public nlohmann::json_sax<json> {
  public:
    bool null() override { return place(json(nullptr)); }
    bool boolean(bool value) override { return place(json(value)); }
    bool number_integer(number_integer_t value) override { return place(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return place(json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return place(json(value)); }
    bool string(string_t& value) override { return place(json(std::move(value))); }
    bool binary(binary_t& value) override { return place(json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        // keys_ holds one slot per open container; each key of an object overwrites it, and the
        // next value inserted into that object uses it.
        keys_.back() = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        error_ = plain_parse_error(error.what());
        return false;
    }

    Result<PageArguments> take() && {
        if (error_) return fail(*error_);
        return PageArguments{std::move(root_), std::move(members_)};
    }

  private:
    json* insert(json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            // Pointers held in stack_ stay valid, because a parent gets no new element until its
            // open child has closed and been popped.
            return &parent.back();
        }
        // A stack size of 1 means the parent is the root object, so this value starts a top-level
        // member.
        if (stack_.size() == 1) start_top_level_member(keys_.back(), value.is_object());
        json& slot = parent[keys_.back()];
        slot = std::move(value);
        return &slot;
    }

    // A repeated top-level name replaces the earlier value, and with it the recorded members.
    void start_top_level_member(const std::string& name, bool is_object) {
        recording_ = is_object ? std::optional<std::string>(name) : std::nullopt;
        if (is_object) {
            members_[name].clear();
        } else {
            members_.erase(name);
        }
    }

    void finished(const json& value) {
        // A value just completed directly inside the object being recorded.
        if (recording_ && stack_.size() == 2 && stack_.back()->is_object()) {
            members_[*recording_].emplace_back(keys_.back(), value);
        }
    }

    bool place(json value) {
        const json* placed = insert(std::move(value));
        finished(*placed);
        return true;
    }

    bool open(json container) {
        // Checked before insert, so the 257th nested level is never added; returning false makes
        // sax_parse stop.
        if (stack_.size() >= kMaxPageJsonDepth) {
            error_ = "nesting deeper than " + std::to_string(kMaxPageJsonDepth) + " levels";
            return false;
        }
        stack_.push_back(insert(std::move(container)));
        keys_.emplace_back();
        return true;
    }

    bool close() {
        const json* done = stack_.back();
        stack_.pop_back();
        keys_.pop_back();
        finished(*done);
        return true;
    }

    json root_;
    std::vector<json*> stack_;
    std::vector<std::string> keys_;
    std::optional<std::string> recording_;
    std::map<std::string, JsonMembers> members_;
    std::optional<std::string> error_;
};

}  // namespace

Result<PageArguments> read_page_arguments(std::string_view text) {
    BoundedReader reader;
    try {
        // Exceptions thrown during the parse are reduced in the same way as errors reported
        // through parse_error.
        json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const json::exception& error) {
        return fail(plain_parse_error(error.what()));
    }
    return std::move(reader).take();
}

}  // namespace cpt::bridge
