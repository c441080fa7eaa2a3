#include "platform/log_directory.h"

#include "config/bundle_config.h"
#include "logging/log_folder.h"
#include "startup/unicode_text.h"

namespace cpt::platform {

Result<void> open_log_directory(App& app) {
    auto folder =
        logging::log_folder(config::bundle_config().identifier, config::process_environment);
    if (!folder) return fail(folder.error());
    if (auto created = logging::create_log_folder(*folder); !created) return created;
    return app.opener().open_path(startup::utf8_with_replacements(folder->string()));
}

}  // namespace cpt::platform
