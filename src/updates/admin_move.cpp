/*
 * Builds the shell program that an administrator runs to replace a bundle, and the two ways of
 * launching it: osascript on macOS and pkexec elsewhere. The script takes the bundle, the package
 * and the digest as $1, $2 and $3. It copies the package into a fresh stage folder beside the
 * bundle, compares the copy's SHA-256 digest with $3, and unpacks it into stage/new. It then
 * appends the exchange command that trades stage/new with the bundle. The script's exit status
 * goes back through admin_move_outcome, and sha256_hex produces the lower-case hex that the script
 * compares against.
 */
#include "updates/admin_move.h"

#include <sodium.h>

#include "updates/install_exchange.h"
#include "updates/install_process.h"

namespace cpt::updates {
namespace {

// Single quotes keep every character literal except the quote itself, which is closed, escaped
// and reopened.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Inside single quotes a quote cannot be escaped, so the quote is closed, an escaped
            // quote is added, and the quote is reopened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The literal wraps the already shell-quoted command, so AppleScript unescapes it back to exactly
// that text. Backslash and double quote are escaped, and so are newline, carriage return and tab,
// which keeps the literal on one line so that it compiles.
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

// Must differ from the 0 and 1 the script itself uses, because admin_move_outcome tells the
// outcomes apart by this value alone.
constexpr int kCannotSwapStatus = 3;

// The system's call that trades two paths in one step, made from perl, which every such system
// ships (on Debian as an essential package): no shell tool can. The call's numbers are this
// build's, never part of the script's input.
std::string exchange_command() {
    const auto call = exchange_system_call();
    // With no exchange call for this build, the script stops after unpacking, and the outcome
    // becomes cannot_swap without any attempt to swap.
    if (!call) return "exit " + std::to_string(kCannotSwapStatus);
    const std::string folder = std::to_string(call->current_folder);
    // Perl exits 3 only for errors meaning the operation is unsupported, and 1 for any other
    // error. The two paths come after "--" as $ARGV, so no path text ever enters the perl source.
    return "perl -e 'syscall(" + std::to_string(call->number) + ", " + folder + ", $ARGV[0], " +
           folder + ", $ARGV[1], " + std::to_string(call->flags) +
           ") == 0 or exit($!{EINVAL} || $!{ENOTSUP} || $!{EOPNOTSUPP} || $!{ENOSYS} ? " +
           std::to_string(kCannotSwapStatus) + " : 1)' -- \"$stage/new\" \"$1\"";
}

}  // namespace

// The EXIT trap removes the stage on every exit. After a successful swap, stage/new holds the old
// bundle, so the old bundle is deleted too. ${digest%% *} keeps the hash before the first space of
// the tool's output, and `|| exit $?` passes the swap's status through unchanged.
std::string admin_move_shell_script() {
    // Stages older than an hour belong to moves that were stopped; a running one is minutes old.
    return R"script(umask 022
parent=$(dirname -- "$1") && name=$(basename -- "$1") || exit 1
for old in "$parent/.$name.update-admin-"*; do
  if [ -d "$old" ] && [ ! -L "$old" ] && [ -n "$(find "$old" -maxdepth 0 -mmin +60)" ]; then
    rm -rf -- "$old"
  fi
done
stage=$(mktemp -d "$parent/.$name.update-admin-XXXXXX") || exit 1
trap 'rm -rf -- "$stage"' EXIT
cp -- "$2" "$stage/package" || exit 1
if command -v sha256sum >/dev/null; then digest=$(sha256sum < "$stage/package")
else digest=$(shasum -a 256 < "$stage/package"); fi
[ "${digest%% *}" = "$3" ] || exit 1
mkdir -- "$stage/new" &&
  tar -xzf "$stage/package" -C "$stage/new" --strip-components=1 --no-same-owner --no-same-permissions &&
  chmod -R go-w -- "$stage/new" || exit 1
)script" + exchange_command() +
           R"script( || exit $?
exit 0
)script";
}

AdminMoveOutcome admin_move_outcome(int exit_status) {
    if (exit_status == 0) return AdminMoveOutcome::moved;
    if (exit_status == kCannotSwapStatus) return AdminMoveOutcome::cannot_swap;
    return AdminMoveOutcome::not_moved;
}

std::string admin_move_applescript(const AdminMoveRequest& request) {
    // The script and each argument are quoted separately. The "sh" fills $0, so the bundle arrives
    // as $1.
    const std::string command = "/bin/sh -c " + shell_quoted(admin_move_shell_script()) + " sh " +
                                shell_quoted(request.bundle.string()) + " " +
                                shell_quoted(request.package.string()) + " " +
                                shell_quoted(request.package_sha256);
    return "do shell script " + applescript_string_literal(command) +
           " with administrator privileges";
}

std::vector<std::string> admin_move_pkexec_arguments(const AdminMoveRequest& request) {
    // Each argument is its own argv entry, so no quoting is needed. The "sh" again takes the place
    // of $0.
    return {"pkexec",
            "/bin/sh",
            "-c",
            admin_move_shell_script(),
            "sh",
            request.bundle.string(),
            request.package.string(),
            request.package_sha256};
}

// Each digest byte becomes two hex digits, high nibble first: 0xAB becomes "ab". The 32 bytes give
// 64 characters.
std::string sha256_hex(std::span<const unsigned char> bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0f];
    }
    return hex;
}

AdminMoveOutcome run_admin_move(const AdminMoveRequest& request) {
#if defined(__APPLE__)
    const int status = run_program_and_wait({"osascript", "-e", admin_move_applescript(request)});
#else
    const int status = run_program_and_wait(admin_move_pkexec_arguments(request));
#endif
    // Any nonzero status other than 3 counts as not_moved, including whatever status the prompt's
    // refusal produces.
    return admin_move_outcome(status);
}

}  // namespace cpt::updates
