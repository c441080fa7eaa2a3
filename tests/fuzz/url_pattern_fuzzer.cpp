// Any text either fails to compile as a URL pattern with a message, or compiles to a pattern that
// can be matched against URLs without crashing or taking unbounded time. Patterns with regexp
// groups are compiled but not matched: std::regex runs those, and it backtracks without bound on
// nested quantifiers, which no input check can rule out.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/url.h"
#include "web/url_pattern.h"

namespace {

void exercise(const cpt::Result<cpt::web::UrlPattern>& pattern, std::string_view input) {
    if (!pattern.ok()) {
        if (pattern.error().empty()) std::abort();
        return;
    }
    if (pattern->has_regexp_groups()) return;
    static const char* const urls[] = {
        "https://counselport.com/", "https://app.counselport.com:8443/a/b?q=1#f",
        "http://localhost:3000/x",  "file:///C:/dir/file",
        "data:text/plain,hello",
    };
    for (const char* text : urls) (void)pattern->test(*cpt::web::parse_url(text));
    (void)pattern->exec(input);
    (void)pattern->exec(input, std::string_view("https://example.com/base/"));
    cpt::web::UrlPatternInit init;
    init.pathname = std::string(input);
    init.hostname = std::string(input);
    (void)pattern->exec(init);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    exercise(cpt::web::UrlPattern::compile(input), input);
    exercise(cpt::web::UrlPattern::compile(input, std::string_view("https://example.com/a/")),
             input);
    exercise(cpt::web::UrlPattern::compile_page_pattern(input), input);
    cpt::web::UrlPatternInit init;
    init.pathname = std::string(input);
    exercise(cpt::web::UrlPattern::compile(init), input);
    return 0;
}
