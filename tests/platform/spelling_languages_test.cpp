/*
 * Tests spelling_languages, which reduces locale names to plain language codes in their first
 * order. It drops encoding and @modifier suffixes, removes duplicates, and leaves out C and POSIX,
 * so "sr_RS.UTF-8@latin", "sr_RS@latin" and "sr_RS" all give "sr_RS" once.
 */
#include "platform/spelling_languages.h"

#include <gtest/gtest.h>

namespace cpt::platform {
namespace {

TEST(SpellingLanguages, PlainLanguageCodesOfTheLocaleInItsOrder) {
    using List = std::vector<std::string>;
    EXPECT_EQ(spelling_languages({"de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C"}),
              (List{"de_CH", "de"}));
    EXPECT_EQ(spelling_languages({"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "C"}),
              (List{"sr_RS", "sr"}));
    EXPECT_EQ(spelling_languages({"en_GB", "en", "en_GB", "fr_FR", "fr", "C"}),
              (List{"en_GB", "en", "fr_FR", "fr"}));
    EXPECT_EQ(spelling_languages({"C.UTF-8", "C", "POSIX"}), List{});
}

}  // namespace
}  // namespace cpt::platform
