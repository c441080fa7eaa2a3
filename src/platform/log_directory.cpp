/*
 * Finds the log folder for this bundle and environment, creates it, and hands its path (converted
 * to UTF-8 with replacements) to the app's opener.
 */
#include "platform/log_directory.h"

#include "config/bundle_config.h"
#include "logging/log_folder.h"
#include "text/unicode_text.h"

namespace cpt::platform {

Result<void> open_log_directory(App& app) {
    CPT_TRY(auto folder,
            logging::log_folder(config::bundle_config().identifier, config::process_environment));
    CPT_TRY_VOID(logging::create_log_folder(folder));
    return app.opener().open_path(text::utf8_with_replacements(folder.string()));
}

}  // namespace cpt::platform
