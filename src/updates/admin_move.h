#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "result.h"

namespace cpt::updates {

// The one step of an install that needs an administrator: the running bundle is moved aside to
// `backup`, the new one moved into its place, and the old copy deleted; if the new one cannot be
// placed, the old one goes back, so the application is never lost.
struct AdminMoveRequest {
    std::filesystem::path bundle;
    std::filesystem::path extracted;
    std::filesystem::path backup;
};

// Asks for an administrator's consent and performs the move; a refused or cancelled prompt is
// a failure. Injectable so that tests can stand in for the system prompt.
using AdminMove = std::function<Result<void>(const AdminMoveRequest&)>;

// The shell program run with administrator rights; the three paths are its arguments $1, $2, $3.
extern const char kAdminMoveShellScript[];

// The AppleScript program that runs the move through the system's administrator prompt. Each
// path reaches the shell as one literal argument whatever it holds, and the program compiles for
// any path.
std::string admin_move_applescript(const AdminMoveRequest& request);

// The command line that runs the same move through the desktop's privilege prompt, with the
// paths as separate arguments (no command text is built from them).
std::vector<std::string> admin_move_pkexec_arguments(const AdminMoveRequest& request);

// Runs the move with the system's own prompt: AppleScript on macOS, pkexec elsewhere.
Result<void> run_admin_move(const AdminMoveRequest& request);

}  // namespace cpt::updates
