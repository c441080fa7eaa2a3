/*
 * Reads the string values of the top-level dictionary of an XML property list and refuses anything
 * it cannot read unambiguously. read_property_list_strings screens the raw bytes, then Parser
 * pulls tokens from Scanner. Scanner cuts the document into tags and decoded character data and
 * passes over comments, processing instructions and the document type. Parser expects `<plist>`,
 * one dictionary and `</plist>`. It records each `<string>` value under its key, passes over other
 * values and their nested content, and refuses a repeated key. Tag names in tokens are views into
 * the input, so the input must outlive the parse.
 */
#include "updates/property_list.h"

#include <charconv>
#include <cstdint>
#include <set>
#include <vector>

namespace cpt::updates {
namespace {

using Strings = std::map<std::string, std::string, std::less<>>;

constexpr std::string_view kBinaryMagic = "bplist";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// Longer than any entity or character reference XML defines ("&#x10FFFF;").
constexpr std::size_t kLongestReference = 10;
// Failure texts quote what they found, cut to this length.
constexpr std::size_t kLongestQuote = 40;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_all_space(std::string_view text) {
    for (char c : text)
        if (!is_space(c)) return false;
    return true;
}

std::string quoted(std::string_view text) {
    // Lengths count bytes: a 50-byte text shows its first 40 bytes followed by "…".
    if (text.size() <= kLongestQuote) return "`" + std::string(text) + "`";
    return "`" + std::string(text.substr(0, kLongestQuote)) + "…`";
}

// The characters XML allows in a document; a reference to any other is an error in XML itself.
bool is_xml_character(std::uint32_t c) {
    // Surrogates D800–DFFF, FFFE, FFFF and control characters other than tab, line feed and
    // carriage return are left out.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Encodes a code point as one to four UTF-8 bytes. Callers pass only values is_xml_character
// accepted, so the value is at most 0x10FFFF. For example, 0xE9 is written as 0xC3 0xA9.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// `name` is what stands between "&" and ";".
Result<void> append_reference(std::string_view name, std::string& out) {
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, character] : kPredefined) {
        if (name == entity) {
            out += character;
            return success();
        }
    }
    if (!name.starts_with('#')) return fail("the entity " + quoted(name) + " is not defined");
    // Only a lowercase "x" marks hexadecimal, as in XML: "#x41" and "#65" both give "A", while
    // "#X41" fails as decimal digits.
    const bool hexadecimal = name.starts_with("#x");
    const std::string_view digits = name.substr(hexadecimal ? 2 : 1);
    std::uint32_t code = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, hexadecimal ? 16 : 10);
    // Parsing must find at least one digit and use every character. A sign, a stray character or a
    // value too large for 32 bits fails, as does a code point XML excludes.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !is_xml_character(code))
        return fail("the character reference " + quoted(name) + " names no character");
    append_utf8(out, code);
    return success();
}

// Copies text up to each "&" and decodes the reference after it, so "a&lt;b" becomes "a<b".
Result<void> append_decoded(std::string_view raw, std::string& out) {
    while (!raw.empty()) {
        const std::size_t ampersand = raw.find('&');
        out.append(raw.substr(0, ampersand));
        if (ampersand == std::string_view::npos) break;
        raw.remove_prefix(ampersand + 1);
        const std::size_t semicolon = raw.find(';');
        // The ";" must come within kLongestReference characters after the "&". A stray "&" in long
        // text is refused rather than running on to some distant ";".
        if (semicolon == std::string_view::npos || semicolon > kLongestReference)
            return fail("an `&` starts no entity");
        CPT_TRY_VOID(append_reference(raw.substr(0, semicolon), out));
        raw.remove_prefix(semicolon + 1);
    }
    return success();
}

struct Token {
    enum class Kind { Open, Close, SelfClosed, Text, End };
    Kind kind = Kind::End;
    std::string_view name;  // of a tag, a view into the document
    std::string text;       // decoded character data
};

std::string describe(const Token& token) {
    switch (token.kind) {
        case Token::Kind::Open:
            return quoted("<" + std::string(token.name) + ">");
        case Token::Kind::Close:
            return quoted("</" + std::string(token.name) + ">");
        case Token::Kind::SelfClosed:
            return quoted("<" + std::string(token.name) + "/>");
        case Token::Kind::Text:
            return "the text " + quoted(token.text);
        case Token::Kind::End:
            break;
    }
    return "the end of the document";
}

// Splits the document into tags and the character data between them. Comments, processing
// instructions and the document type line are passed over; CDATA sections join the text.
class Scanner {
  public:
    explicit Scanner(std::string_view xml) : rest_(xml) {}

    // Character data keeps accumulating across comments, CDATA sections, processing instructions
    // and the document type, so "a<!--x-->b" yields one text token "ab". Text is returned before
    // the tag that ends it, and at the end of input any pending text comes before the End token.
    Result<Token> next() {
        Token text{Token::Kind::Text, {}, {}};
        bool has_text = false;
        while (!rest_.empty()) {
            if (rest_.front() != '<') {
                // find gives npos when no "<" follows, and min turns that into the rest of the
                // input.
                const std::size_t end = std::min(rest_.find('<'), rest_.size());
                CPT_TRY_VOID(append_decoded(rest_.substr(0, end), text.text));
                has_text = true;
                rest_.remove_prefix(end);
            } else if (rest_.starts_with("<!--")) {
                CPT_TRY_VOID(skip_past("-->", "a comment"));
            } else if (rest_.starts_with("<![CDATA[")) {
                rest_.remove_prefix(9);
                const std::size_t end = rest_.find("]]>");
                if (end == std::string_view::npos) return fail("a CDATA section is never closed");
                // CDATA content is appended as it stands, with no reference decoding.
                text.text.append(rest_.substr(0, end));
                has_text = true;
                rest_.remove_prefix(end + 3);
            } else if (rest_.starts_with("<?")) {
                CPT_TRY_VOID(skip_past("?>", "a processing instruction"));
            } else if (rest_.starts_with("<!DOCTYPE")) {
                const std::size_t end = rest_.find('>');
                if (end == std::string_view::npos) return fail("its document type is never closed");
                // Declarations inside the document type could define entities of their own.
                if (rest_.substr(0, end).find('[') != std::string_view::npos)
                    return fail("its document type declares entities or elements of its own");
                rest_.remove_prefix(end + 1);
            } else if (has_text) {
                return text;
            } else {
                return tag();
            }
        }
        if (has_text) return text;
        return Token{};
    }

  private:
    Result<void> skip_past(std::string_view terminator, const char* what) {
        const std::size_t end = rest_.find(terminator);
        if (end == std::string_view::npos) return fail(std::string(what) + " is never closed");
        rest_.remove_prefix(end + terminator.size());
        return success();
    }

    Result<Token> tag() {
        // An end tag starts with "</". The name runs to white space, "/" or ">": "<key>" gives
        // Open "key", "<true/>" gives SelfClosed "true" and "</dict >" gives Close "dict".
        const bool closing = rest_.starts_with("</");
        rest_.remove_prefix(closing ? 2 : 1);
        std::size_t name_end = 0;
        while (name_end < rest_.size() && !is_space(rest_[name_end]) && rest_[name_end] != '/' &&
               rest_[name_end] != '>')
            ++name_end;
        const std::string_view name = rest_.substr(0, name_end);
        if (name.empty()) return fail("a tag has no name");
        // Attributes are passed over; a quoted value may hold a ">".
        std::size_t end = name_end;
        for (char quote = 0; end < rest_.size(); ++end) {
            const char c = rest_[end];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (end == rest_.size()) return fail("the tag " + quoted(name) + " is never closed");
        // A start tag whose last character before ">" is "/" is self-closed; for an end tag the
        // closing flag takes precedence.
        const bool self_closed = rest_[end - 1] == '/';
        // An end tag may hold only white space after its name, so "</dict x>" is refused.
        if (closing && !is_all_space(rest_.substr(name_end, end - name_end)))
            return fail("the end tag of " + quoted(name) + " holds more than its name");
        rest_.remove_prefix(end + 1);
        const auto kind = closing       ? Token::Kind::Close
                          : self_closed ? Token::Kind::SelfClosed
                                        : Token::Kind::Open;
        return Token{kind, name, {}};
    }

    std::string_view rest_;
};

class Parser {
  public:
    explicit Parser(std::string_view xml) : scanner_(xml) {}

    Result<Strings> top_dictionary_strings() {
        CPT_TRY(auto root, next_tag());
        if (root.kind != Token::Kind::Open || root.name != "plist")
            return fail("it begins with " + describe(root) + ", not with `<plist>`");
        CPT_TRY(auto top, next_tag());
        Strings strings;
        // An empty dictionary written as "<dict/>" is accepted and yields no strings.
        if (top.kind == Token::Kind::Open && top.name == "dict") {
            CPT_TRY_VOID(read_dictionary(strings));
        } else if (top.kind != Token::Kind::SelfClosed || top.name != "dict") {
            return fail("its top value is " + describe(top) + ", not a dictionary");
        }
        CPT_TRY(auto end, next_tag());
        if (end.kind != Token::Kind::Close || end.name != "plist")
            return fail("its top dictionary is followed by " + describe(end) +
                        ", not by `</plist>`");
        // Only white space, comments and processing instructions may follow `</plist>`.
        CPT_TRY(auto after, next_tag());
        if (after.kind != Token::Kind::End)
            return fail("`</plist>` is followed by " + describe(after));
        return strings;
    }

  private:
    // The next tag; only white space may stand between tags outside a value.
    Result<Token> next_tag() {
        auto token = scanner_.next();
        // The scanner merges adjacent character data into one token, so after a text token the
        // next one is a tag or the end.
        if (!token || token->kind != Token::Kind::Text) return token;
        if (!is_all_space(token->text)) return fail(describe(*token) + " stands outside any value");
        return scanner_.next();
    }

    // Reads the entries of a dictionary whose start tag was just read, up to its end tag.
    Result<void> read_dictionary(Strings& strings) {
        // A key given twice would let two readers of the same file see different values.
        std::set<std::string, std::less<>> keys;
        for (;;) {
            CPT_TRY(auto key_tag, next_tag());
            if (key_tag.kind == Token::Kind::Close && key_tag.name == "dict") return success();
            if (key_tag.kind != Token::Kind::Open || key_tag.name != "key")
                return fail("its top dictionary holds " + describe(key_tag) +
                            " where a key belongs");
            CPT_TRY(auto key, element_text("key"));
            // Keys are tracked whatever their value's type, so a key repeated with a different
            // kind of value is refused too.
            if (!keys.insert(key).second)
                return fail("its top dictionary holds the key " + quoted(key) + " twice");
            CPT_TRY(auto value, next_tag());
            // A self-closed "<string/>" records an empty value; other self-closed values such as
            // "<true/>" are passed over.
            if (value.kind == Token::Kind::SelfClosed) {
                if (value.name == "string") strings.emplace(key, "");
                continue;
            }
            if (value.kind != Token::Kind::Open)
                return fail("the key " + quoted(key) + " is followed by " + describe(value) +
                            ", not by a value");
            // Non-string values, arrays and nested dictionaries included, are skipped with their
            // contents, so only the top dictionary's own strings are read.
            if (value.name != "string") {
                CPT_TRY_VOID(skip_element(value.name));
                continue;
            }
            CPT_TRY(auto text, element_text("string"));
            strings.emplace(std::move(key), std::move(text));
        }
    }

    // The character data of an element whose start tag was just read, up to its end tag.
    Result<std::string> element_text(std::string_view name) {
        auto token = scanner_.next();
        if (!token) return Error{token.error()};
        // Element content is optional, so "<key></key>" gives an empty key. Because text comes
        // merged, at most one text token precedes the end tag, and any tag there, such as a nested
        // element, is refused.
        std::string text;
        if (token->kind == Token::Kind::Text) {
            text = std::move(token->text);
            token = scanner_.next();
            if (!token) return Error{token.error()};
        }
        if (token->kind != Token::Kind::Close || token->name != name)
            return fail(quoted("<" + std::string(name) + ">") + " is followed by " +
                        describe(*token) + ", not by its end tag");
        return text;
    }

    // Passes over the rest of a value whose start tag was just read, nested values included.
    Result<void> skip_element(std::string_view name) {
        // Holds the names of open elements as a stack. For "<array><string>a</string></array>" it
        // holds array, then array and string, then array, then nothing; text and self-closed tags
        // leave it unchanged.
        std::vector<std::string_view> open{name};
        while (!open.empty()) {
            CPT_TRY(auto token, scanner_.next());
            if (token.kind == Token::Kind::End)
                return fail("it ends inside " + quoted("<" + std::string(open.back()) + ">"));
            if (token.kind == Token::Kind::Open) {
                open.push_back(token.name);
            } else if (token.kind == Token::Kind::Close) {
                if (token.name != open.back())
                    return fail(quoted("<" + std::string(open.back()) + ">") + " ends with " +
                                describe(token));
                open.pop_back();
            }
        }
        return success();
    }

    Scanner scanner_;
};

}  // namespace

Result<Strings> read_property_list_strings(std::string_view xml) {
    // The size limit is applied before any other check, so an oversized list is never scanned.
    if (xml.size() > kPropertyListMaxBytes) return fail("it is larger than 1 MiB");
    if (xml.starts_with(kBinaryMagic))
        return fail("it is a binary property list; only XML ones are read");
    // A UTF-8 byte order mark is dropped; white space may still precede the first "<".
    if (xml.starts_with(kUtf8ByteOrderMark)) xml.remove_prefix(kUtf8ByteOrderMark.size());
    const std::size_t first = xml.find_first_not_of(" \t\r\n");
    // Input that is empty or all white space also fails here.
    if (first == std::string_view::npos || xml[first] != '<') return fail("it is not XML");
    return Parser(xml).top_dictionary_strings();
}

}  // namespace cpt::updates
