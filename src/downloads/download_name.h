#pragma once

#include <string>
#include <string_view>

namespace cpt::downloads {

// The name a download is saved under comes from the page or the server. It is cut down to one
// plain file name (no folder part, no control characters, no leading dot or trailing dot or
// blank, at most 255 bytes without splitting a UTF-8 sequence), so that nothing from the
// network can choose where a file goes or hide it. Nothing left gives "download".
std::string safe_file_name(std::string_view suggested);

// The name of the `number`th copy of `name`: "report.pdf" → "report (1).pdf"; the number goes
// before compound archive extensions ("logs (1).tar.gz") and at the end of names without one.
// Number 0 is `name` itself.
std::string numbered_name(std::string_view name, int number);

}  // namespace cpt::downloads
