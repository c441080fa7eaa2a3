#include "updates/admin_move.h"

#include "updates/install_process.h"

namespace cpt::updates {
namespace {

// Single quotes keep every character literal except the quote itself, which is closed, escaped
// and reopened.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string applescript_string_literal(const std::string& text) {
    std::string literal = "\"";
    for (char c : text) {
        switch (c) {
            case '\\':
                literal += "\\\\";
                break;
            case '"':
                literal += "\\\"";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            case '\t':
                literal += "\\t";
                break;
            default:
                literal += c;
        }
    }
    return literal + "\"";
}

}  // namespace

const char kAdminMoveShellScript[] =
    "mv -f -- \"$1\" \"$3\" || exit 1; "
    "if mv -f -- \"$2\" \"$1\"; then rm -rf -- \"$3\"; "
    "else rm -rf -- \"$1\"; mv -f -- \"$3\" \"$1\"; exit 1; fi";

std::string admin_move_applescript(const AdminMoveRequest& request) {
    const std::string command = "/bin/sh -c " + shell_quoted(kAdminMoveShellScript) + " sh " +
                                shell_quoted(request.bundle.string()) + " " +
                                shell_quoted(request.extracted.string()) + " " +
                                shell_quoted(request.backup.string());
    return "do shell script " + applescript_string_literal(command) +
           " with administrator privileges";
}

std::vector<std::string> admin_move_pkexec_arguments(const AdminMoveRequest& request) {
    return {"pkexec",
            "/bin/sh",
            "-c",
            kAdminMoveShellScript,
            "sh",
            request.bundle.string(),
            request.extracted.string(),
            request.backup.string()};
}

Result<void> run_admin_move(const AdminMoveRequest& request) {
#if defined(__APPLE__)
    const int status = run_program_and_wait({"osascript", "-e", admin_move_applescript(request)});
#else
    const int status = run_program_and_wait(admin_move_pkexec_arguments(request));
#endif
    if (status != 0) return fail("The administrator move did not complete");
    return success();
}

}  // namespace cpt::updates
