/*
 * Splits a URL pattern constructor string into the per-component fields of a UrlPatternInit.
 * parse_constructor_string tokenizes the input leniently and hands the tokens to
 * ConstructorStringParser, a state machine whose run loop walks the tokens one by one while
 * tracking the current Section, where the current component started, and the group and IPv6
 * bracket depths. At each delimiter, change_section stores the text from component_start_ up to
 * the current token in the field of the section being left, and fills empty defaults for
 * components that were skipped. rewind returns to the component start so the same tokens are
 * scanned again under another section.
 */
#include <array>

#include "web/pattern_canonicalize.h"
#include "web/pattern_component.h"
#include "web/pattern_tokenizer.h"
#include "web/url_pattern.h"

namespace cpt::web {
namespace {

// Sections follow URL order. init means no protocol ':' has been seen yet, authority is the text
// after '//' whose split into user info and host is still undecided, and done ends the loop.
enum class Section {
    init,
    protocol,
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done,
};

class ConstructorStringParser {
  public:
    ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
        : input_(input), tokens_(std::move(tokens)) {}

    Result<UrlPatternInit> run();

  private:
    // Negative indices such as index_ - 1 and indices past the end such as index_ + 2 fall back to
    // the last token. This relies on tokens_ being non-empty.
    const Token& safe_token(std::ptrdiff_t index) const {
        if (index >= 0 && std::size_t(index) < tokens_.size()) return tokens_[std::size_t(index)];
        return tokens_.back();
    }
    // Only a one-character token of character, escaped or invalid type counts, so a token of
    // another type with the same text, such as a modifier, is never a delimiter.
    bool is_non_special_pattern_char(std::ptrdiff_t index, char value) const {
        const Token& token = safe_token(index);
        if (token.value.size() != 1 || token.value[0] != value) return false;
        return token.type == TokenType::character || token.type == TokenType::escaped_character ||
               token.type == TokenType::invalid_character;
    }
    bool is_char(char value) const { return is_non_special_pattern_char(index_, value); }
    // A '?' of another token type still starts the search unless it directly follows a name,
    // regexp, group close or asterisk, where it acts as that part's optional modifier. For
    // example, in "/a?b" it follows the character 'a' and starts the search, while in "/:id?" it
    // follows a name and does not.
    bool is_search_prefix() const {
        if (is_char('?')) return true;
        if (tokens_[std::size_t(index_)].value != "?") return false;
        if (index_ == 0) return true;
        const TokenType previous = safe_token(index_ - 1).type;
        return !(previous == TokenType::name || previous == TokenType::regexp ||
                 previous == TokenType::close || previous == TokenType::asterisk);
    }
    // Looks at the two tokens after the current ':' so that "://" is recognised before the section
    // changes.
    bool is_next_authority_slashes() const {
        return is_non_special_pattern_char(index_ + 1, '/') &&
               is_non_special_pattern_char(index_ + 2, '/');
    }
    // init, authority and done have no field, so writes for them land in scratch_ and are dropped.
    std::optional<std::string>& field(Section section) {
        switch (section) {
            case Section::protocol:
                return result_.protocol;
            case Section::username:
                return result_.username;
            case Section::password:
                return result_.password;
            case Section::hostname:
                return result_.hostname;
            case Section::port:
                return result_.port;
            case Section::pathname:
                return result_.pathname;
            case Section::search:
                return result_.search;
            case Section::hash:
                return result_.hash;
            default:
                return scratch_;
        }
    }
    // The text runs from the input offset of the component's first token up to, but not including,
    // the current token. A start that lies after the end gives an empty string.
    std::string make_component_string() const {
        const std::size_t start = safe_token(component_start_).index;
        const std::size_t end = tokens_[std::size_t(index_)].index;
        return std::string(input_.substr(start, end > start ? end - start : 0));
    }
    // Setting increment_ to 0 stops the loop from stepping forward, so the next iteration
    // reprocesses the token at component_start_.
    void rewind() {
        index_ = component_start_;
        increment_ = 0;
    }
    void rewind_and_set(Section section) {
        rewind();
        section_ = section;
    }
    void change_section(Section next, std::ptrdiff_t skip);
    Result<void> compute_protocol_matches_special_scheme();

    // input_ is a view, so the string passed to parse_constructor_string must outlive the parser.
    std::string_view input_;
    std::vector<Token> tokens_;
    UrlPatternInit result_;
    std::optional<std::string> scratch_;
    std::ptrdiff_t component_start_ = 0;
    std::ptrdiff_t index_ = 0;
    // The step added after each token. Handlers that move index_ themselves set it to 0.
    std::ptrdiff_t increment_ = 1;
    // While this is above zero, tokens inside {...} groups are skipped, so delimiters inside a
    // group never split components.
    int group_depth_ = 0;
    int ipv6_bracket_depth_ = 0;
    bool protocol_matches_special_scheme_ = false;
    Section section_ = Section::init;
};

void ConstructorStringParser::change_section(Section next, std::ptrdiff_t skip) {
    if (section_ != Section::init && section_ != Section::authority && section_ != Section::done) {
        field(section_) = make_component_string();
    }
    if (section_ != Section::init && next != Section::done) {
        const bool before_host = section_ == Section::protocol || section_ == Section::authority ||
                                 section_ == Section::username || section_ == Section::password;
        if (before_host &&
            (next == Section::port || next == Section::pathname || next == Section::search ||
             next == Section::hash) &&
            !result_.hostname) {
            result_.hostname = "";
        }
        const bool before_path =
            before_host || section_ == Section::hostname || section_ == Section::port;
        if (before_path && (next == Section::search || next == Section::hash) &&
            !result_.pathname) {
            // A special scheme gets "/" as its implied path and any other scheme gets the empty
            // string.
            result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
        }
        if ((before_path || section_ == Section::pathname) && next == Section::hash &&
            !result_.search) {
            result_.search = "";
        }
    }
    // skip moves past the delimiter tokens, which is 1 for ':', '@', '?' or '#' and 3 for "://",
    // so the new component starts after them. Setting increment_ to 0 then keeps run from stepping
    // once more.
    section_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
}

// Compiles the text before ':' as a protocol pattern to learn whether it can match a special
// scheme. A compile failure aborts the whole parse.
Result<void> ConstructorStringParser::compute_protocol_matches_special_scheme() {
    const std::string protocol = make_component_string();
    auto component = compile_component(protocol, canonicalize_protocol, PartOptions{});
    if (!component.ok()) return Error{component.error()};
    protocol_matches_special_scheme_ = matches_special_scheme(*component);
    return success();
}

Result<UrlPatternInit> ConstructorStringParser::run() {
    while (std::size_t(index_) < tokens_.size()) {
        increment_ = 1;
        const Token& token = tokens_[std::size_t(index_)];
        if (token.type == TokenType::end) {
            // Reaching the end without a protocol ':' means the string is relative, so it is
            // rescanned from the start. A leading '#' or search '?' opens those sections;
            // otherwise all of it is path. For example, "?a" sets only search, to "a".
            if (section_ == Section::init) {
                rewind();
                if (is_char('#')) {
                    change_section(Section::hash, 1);
                } else if (is_search_prefix()) {
                    change_section(Section::search, 1);
                } else {
                    change_section(Section::pathname, 0);
                }
                index_ += increment_;
                continue;
            }
            // An authority with no '@', '/', '?' or '#' before the end is all host, so it is
            // rescanned as hostname.
            if (section_ == Section::authority) {
                rewind_and_set(Section::hostname);
                index_ += increment_;
                continue;
            }
            change_section(Section::done, 0);
            break;
        }
        if (token.type == TokenType::open) {
            ++group_depth_;
            index_ += increment_;
            continue;
        }
        // Inside a group only the closing token is acted on. It lowers the depth and then falls
        // through to the section switch like any other token.
        if (group_depth_ > 0) {
            if (token.type == TokenType::close) {
                --group_depth_;
            } else {
                index_ += increment_;
                continue;
            }
        }
        switch (section_) {
            case Section::init:
                // The first ':' outside a group means a protocol is present, so the parser rescans
                // from the start to collect it.
                if (is_char(':')) rewind_and_set(Section::protocol);
                break;
            case Section::protocol:
                if (is_char(':')) {
                    if (auto computed = compute_protocol_matches_special_scheme(); !computed.ok()) {
                        return Error{computed.error()};
                    }
                    Section next = Section::pathname;
                    std::ptrdiff_t skip = 1;
                    // "://" skips three tokens into authority. A special scheme without slashes,
                    // as in "https:host", still gets an authority; any other scheme goes straight
                    // to the path.
                    if (is_next_authority_slashes()) {
                        next = Section::authority;
                        skip = 3;
                    } else if (protocol_matches_special_scheme_) {
                        next = Section::authority;
                    }
                    change_section(next, skip);
                }
                break;
            case Section::authority:
                // An '@' means the authority holds user info, so it is rescanned from its start as
                // username. A '/', '?' or '#' met first means there is no user info.
                if (is_char('@')) {
                    rewind_and_set(Section::username);
                } else if (is_char('/') || is_search_prefix() || is_char('#')) {
                    rewind_and_set(Section::hostname);
                }
                break;
            case Section::username:
                if (is_char(':')) {
                    change_section(Section::password, 1);
                } else if (is_char('@')) {
                    change_section(Section::hostname, 1);
                }
                break;
            case Section::password:
                if (is_char('@')) change_section(Section::hostname, 1);
                break;
            case Section::hostname:
                // Inside brackets, a ':' belongs to the IPv6 literal and does not start a port.
                if (is_char('[')) {
                    ++ipv6_bracket_depth_;
                } else if (is_char(']')) {
                    --ipv6_bracket_depth_;
                } else if (is_char(':') && ipv6_bracket_depth_ == 0) {
                    change_section(Section::port, 1);
                } else if (is_char('/')) {
                    // skip 0 keeps the '/' as the first character of the path.
                    change_section(Section::pathname, 0);
                } else if (is_search_prefix()) {
                    change_section(Section::search, 1);
                } else if (is_char('#')) {
                    change_section(Section::hash, 1);
                }
                break;
            case Section::port:
                if (is_char('/')) {
                    change_section(Section::pathname, 0);
                } else if (is_search_prefix()) {
                    change_section(Section::search, 1);
                } else if (is_char('#')) {
                    change_section(Section::hash, 1);
                }
                break;
            case Section::pathname:
                if (is_search_prefix()) {
                    change_section(Section::search, 1);
                } else if (is_char('#')) {
                    change_section(Section::hash, 1);
                }
                break;
            case Section::search:
                if (is_char('#')) change_section(Section::hash, 1);
                break;
            case Section::hash:
            case Section::done:
                break;
        }
        index_ += increment_;
    }
    // A hostname without a port gets an empty port rather than leaving it unset.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
}

}  // namespace

Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
    auto tokens = tokenize_pattern(input, TokenizePolicy::lenient);
    if (!tokens.ok()) return Error{tokens.error()};
    return ConstructorStringParser(input, std::move(tokens.value())).run();
}

}  // namespace cpt::web
