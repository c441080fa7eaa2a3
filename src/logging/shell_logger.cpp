/*
 * Builds the shell's logger: finds and creates the log folder, opens the log file there, then
 * installs a logger writing to standard output and that file.
 */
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
    CPT_TRY(auto folder, log_folder(identifier, env));
    CPT_TRY_VOID(create_log_folder(folder));
    CPT_TRY(auto file, LogFile::open(folder / kLogFileName));

    std::vector<std::unique_ptr<Output>> outputs;
    // Standard output comes first, so each line reaches the terminal before the file.
    outputs.push_back(std::make_unique<DescriptorOutput>(STDOUT_FILENO));
    outputs.push_back(std::move(file));
    // The replaced logger is dropped here; a thread still inside log() keeps its own copy until it
    // finishes.
    install_logger(
        std::make_shared<Logger>(shell_level_filter(diagnostics), std::move(outputs), std::cerr));
    return success();
}

}  // namespace cpt::logging
