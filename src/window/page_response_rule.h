#pragma once

#include <string_view>

namespace cpt::window {

// Whether a response that is about to become the top-level page is shown as the page. Only
// HTML is, and a response without a type, which the engine sniffs. Any other document (a PDF,
// a CSV) would replace the app with a bare document without a way back, so it is saved as a
// download instead. `mime_type` is the essence ("application/pdf"), in any letter case.
bool shows_as_page(std::string_view mime_type);

}  // namespace cpt::window
