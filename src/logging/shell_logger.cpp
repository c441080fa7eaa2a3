#include "logging/shell_logger.h"

#include <unistd.h>

#include <iostream>

#include "logging/log_folder.h"
#include "logging/log_outputs.h"

namespace cpt::logging {

Level shell_level_filter(bool diagnostics) {
    return diagnostics ? Level::Debug : Level::Info;
}

Result<void> install_shell_logger(bool diagnostics, std::string_view identifier,
                                  const config::EnvLookup& env) {
    auto folder = log_folder(identifier, env);
    if (!folder) return fail(folder.error());
    if (auto created = create_log_folder(*folder); !created) return created;
    auto file = LogFile::open(*folder / kLogFileName);
    if (!file) return fail(file.error());

    std::vector<std::unique_ptr<Output>> outputs;
    outputs.push_back(std::make_unique<DescriptorOutput>(STDOUT_FILENO));
    outputs.push_back(std::move(*file));
    install_logger(
        std::make_shared<Logger>(shell_level_filter(diagnostics), std::move(outputs), std::cerr));
    return success();
}

}  // namespace cpt::logging
