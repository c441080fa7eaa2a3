/*
 * Reads this process's own command line from /proc/self/cmdline and splits it at NUL bytes into
 * one string per argument, keeping the bytes exactly as they are.
 */
#include "config/process_arguments.h"

#include <fstream>
#include <iterator>

namespace cpt::config {

std::vector<std::string> split_command_line(const std::string& cmdline) {
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < cmdline.size()) {
        std::size_t end = cmdline.find('\0', start);
        if (end == std::string::npos) end = cmdline.size();
        args.push_back(cmdline.substr(start, end - start));
        // Each argument ends in a NUL, so start steps past it. "a\0b\0" gives "a" (end 1), then
        // "b" (end 3), then start is 4, which equals the size, and the loop stops without adding
        // an empty trailing element. Empty input gives no arguments.
        start = end + 1;
    }
    return args;
}

std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    return split_command_line(
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

}  // namespace cpt::config
