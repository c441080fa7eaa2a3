/*
 * Checks which response MIME types are shown as the page: HTML and XHTML regardless of case and
 * parameters, plus an empty type. Every other type is not, including plain text and a type that
 * only begins with text/html.
 */
#include "window/page_response_rule.h"

#include <gtest/gtest.h>

namespace cpt::window {
namespace {

TEST(PageResponseRule, OnlyHtmlBecomesThePageAndEveryOtherDocumentIsSaved) {
    const std::pair<const char*, bool> table[] = {
        {"text/html", true},
        {"Text/HTML; charset=utf-8", true},
        {"application/xhtml+xml", true},
        {"", true},  // the engine sniffs it
        {"application/pdf", false},
        {"text/csv", false},
        {"text/plain", false},
        {"application/octet-stream", false},
        {"image/png", false},
        {"text/htmlx", false},
    };
    for (const auto& [mime_type, shown] : table)
        EXPECT_EQ(shows_as_page(mime_type), shown) << mime_type;
}

}  // namespace
}  // namespace cpt::window
