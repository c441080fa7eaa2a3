/*
 * Tests splitting a NUL-separated command line into arguments, and reading this process's own
 * arguments.
 */
#include "config/process_arguments.h"

#include <gtest/gtest.h>

namespace cpt::config {
namespace {

TEST(ProcessArguments, SplitsAtEachNulKeepingEmptyArguments) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs. A trailing NUL ends the last argument without adding
    // an empty one, but two NULs in a row give an empty argument.
    EXPECT_EQ(split_command_line("/usr/bin/app\0--debug\0\0counselport://x\0"s),
              (std::vector<std::string>{"/usr/bin/app", "--debug", "", "counselport://x"}));
    EXPECT_EQ(split_command_line("app"), std::vector<std::string>{"app"});
    EXPECT_TRUE(split_command_line("").empty());
}

TEST(ProcessArguments, StartsWithThisProgram) {
    auto args = process_arguments();
    ASSERT_FALSE(args.empty());
    // The first argument is the program path, which contains the test binary's name.
    EXPECT_NE(args.front().find("config_tests"), std::string::npos);
}

}  // namespace
}  // namespace cpt::config
