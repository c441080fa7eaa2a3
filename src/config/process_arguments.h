#pragma once

#include <string>
#include <vector>

namespace cpt::config {

// The arguments this process was started with, its own path first, as raw bytes.
std::vector<std::string> process_arguments();

// Splits the NUL-terminated arguments of /proc/<pid>/cmdline.
std::vector<std::string> split_command_line(const std::string& cmdline);

}  // namespace cpt::config
