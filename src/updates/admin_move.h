#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace cpt::updates {

// The one step of an install that needs an administrator. Nothing the user's processes can
// still change is taken over: the administrator copies the verified package (a file of the
// user's) into a folder beside the bundle that only the administrator may write, checks that
// the copy is the verified package by its SHA-256 digest, and unpacks it there, so that the new
// bundle belongs to the administrator, writable by no one else. The new bundle and the running
// one then trade places in one step of the file system, as in the user's own install: whenever
// the move stops, a complete bundle, old or new, is at the bundle's path, and the next start
// runs. What a stopped move leaves beside the bundle is the administrator's; the next
// administrator move clears it once it is clearly abandoned.
struct AdminMoveRequest {
    std::filesystem::path bundle;
    std::filesystem::path package;
    std::string package_sha256;  // lower-case hex
};

// The SHA-256 digest of `bytes`, in lower-case hex, as the administrator's check compares it.
std::string sha256_hex(std::span<const unsigned char> bytes);

enum class AdminMoveOutcome {
    moved,
    not_moved,    // refused or cancelled prompt, or a failed step: the old bundle is in place
    cannot_swap,  // the bundle's file system cannot trade two folders in one step
};

// Asks for an administrator's consent and performs the move. Injectable so that tests can stand
// in for the system prompt.
using AdminMove = std::function<AdminMoveOutcome(const AdminMoveRequest&)>;

// The shell program run with administrator rights; bundle, package and digest are its arguments
// $1, $2, $3. Its exit status tells the outcome (admin_move_outcome).
std::string admin_move_shell_script();
AdminMoveOutcome admin_move_outcome(int exit_status);

// The AppleScript program that runs the move through the system's administrator prompt. Each
// path reaches the shell as one literal argument whatever it holds, and the program compiles for
// any path.
std::string admin_move_applescript(const AdminMoveRequest& request);

// The command line that runs the same move through the desktop's privilege prompt, with the
// paths as separate arguments (no command text is built from them).
std::vector<std::string> admin_move_pkexec_arguments(const AdminMoveRequest& request);

// Runs the move with the system's own prompt: AppleScript on macOS, pkexec elsewhere.
AdminMoveOutcome run_admin_move(const AdminMoveRequest& request);

}  // namespace cpt::updates
