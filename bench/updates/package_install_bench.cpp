// Verifying and unpacking a 100 MB update package: time and peak memory of the updater's own
// path (minisign check and extraction from memory), beside `minisign -V` followed by `tar xzf`
// on the same files. Goals: no slower than the two commands together, and a peak resident
// size of at most the package's size plus 32 MiB.
//
// Usage: package_install_bench [PACKAGE_MEBIBYTES]   (default 100)
#include <sodium.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "updates/archive.h"
#include "updates/minisign_check.h"

// The process environment, handed to posix_spawnp so the spawned minisign and tar see the same
// PATH and variables as this program.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each measurement is repeated this many times; seconds are averaged over the rounds, while peak
// memory is the largest seen in any round.
constexpr int kRounds = 3;

// One result row: summed (later averaged) wall seconds, the largest peak resident size in KiB
// among the processes measured, and whether every step succeeded.
struct Measure {
    double seconds = 0;
    long peak_kib = 0;
    bool ok = false;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Spawns one command found through PATH, waits for it, and adds its wall time to `measure`. The
// time includes process start and exit. The peak is the child's own maximum resident size as
// reported by wait4.
bool run(const std::vector<std::string>& arguments, Measure& measure) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t child = 0;
    // A spawn that fails returns at once: nothing is waited for and no time is added.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    measure.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    measure.peak_kib = std::max(measure.peak_kib, usage.ru_maxrss);
    // Success means a normal exit with status 0; a child killed by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the text through the system shell; only a shell that ran and a command that exited with 0
// give true.
bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// A bundle whose files are half incompressible (like media and signed code) and half of low
// entropy (like executables and text), sized so that the compressed package comes out near
// the wanted size.
void make_bundle(const fs::path& bundle, size_t mebibytes) {
    fs::create_directories(bundle / "Contents/Resources");
    // A fixed seed, so every run writes the same bytes and the package size is repeatable for a
    // given argument.
    unsigned state = 12345;
    std::string block(1 << 20, '\0');
    // Files of 1 MiB each: for the default 100 this is 10000 / 64 = 156 files, about 156 MiB
    // before compression.
    const size_t files = mebibytes * 100 / 64;
    for (size_t file = 0; file < files; ++file) {
        for (size_t i = 0; i < block.size(); ++i) {
            state = state * 1103515245u + 12345u;
            // Takes the upper bits of the state, since the low bits of a step of this form repeat
            // with short periods.
            const auto random = static_cast<char>(state >> 23);
            // First half of the block: pseudo-random bytes. Second half: one of four letters
            // picked by bits 27 and 28, which compresses well.
            block[i] = i < block.size() / 2 ? random : "ABCD"[(state >> 27) & 3];
        }
        std::ofstream(bundle / "Contents/Resources" / ("part" + std::to_string(file)),
                      std::ios::binary)
            << block;
    }
}

// The updater's path, in a child process of its own so that its peak memory is its own.
Measure measure_updater(const fs::path& package, const std::string& signature,
                        const std::string& public_key, const fs::path& work) {
    // Each round runs in a forked child. The parent never holds the package, so the child's
    // ru_maxrss from wait4 covers only the updater's work and its in-memory copy of the package.
    Measure total;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path out = work / ("ours" + std::to_string(round));
        fs::create_directories(out);
        // The child sends back two doubles over this pipe: elapsed seconds, and 1.0 or 0.0 for
        // success.
        int channel[2];
        if (pipe(channel) != 0) return total;
        const pid_t child = fork();
        if (child == 0) {
            // The child keeps only the write end, so the parent's read can end when the child is
            // gone.
            close(channel[0]);
            // The download hands over the package in memory; reading it is not timed.
            const std::string bytes = read_file(package);
            const std::span<const unsigned char> data(
                reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            const auto start = Clock::now();
            // Extraction runs only when the signature check passes, so a bad signature ends the
            // round without unpacking.
            const bool ok =
                cpt::updates::check_package_signature(data, signature, public_key).ok() &&
                cpt::updates::extract_package(data, out).ok();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double report[2] = {seconds, ok ? 1.0 : 0.0};
            (void)!write(channel[1], report, sizeof report);
            // _exit skips the static destructors and stdio flushes the child inherited from the
            // parent.
            _exit(0);
        }
        // The parent closes its copy of the write end; otherwise a child that died before writing
        // would leave the read below blocked forever instead of returning with nothing.
        close(channel[1]);
        double report[2] = {0, 0};
        (void)!read(channel[0], report, sizeof report);
        close(channel[0]);
        rusage usage{};
        wait4(child, nullptr, 0, &usage);
        total.seconds += report[0];
        total.peak_kib = std::max(total.peak_kib, usage.ru_maxrss);
        total.ok = report[1] == 1.0;
        fs::remove_all(out);
    }
    // Mean seconds per round; peak_kib stays the maximum over the rounds.
    total.seconds /= kRounds;
    return total;
}

Measure measure_commands(const fs::path& package, const fs::path& minisig,
                         const fs::path& public_file, const fs::path& work) {
    // Separate tallies for the two commands. They run one after the other, never together, so the
    // combined peak is the larger of the two, not their sum.
    Measure verify, unpack;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path out = work / ("tar" + std::to_string(round));
        fs::create_directories(out);
        // Once a step fails, `ok &&` short-circuits, and every later command in every round is
        // skipped.
        ok = ok && run({"minisign", "-V", "-q", "-p", public_file.string(), "-m", package.string(),
                        "-x", minisig.string()},
                       verify);
        ok = ok && run({"tar", "xzf", package.string(), "-C", out.string()}, unpack);
        fs::remove_all(out);
    }
    // Mean time of verify plus unpack per round, e.g. 0.4 s and 1.1 s summed over 3 rounds gives
    // (0.4 + 1.1) / 3 = 0.5 s.
    return {(verify.seconds + unpack.seconds) / kRounds, std::max(verify.peak_kib, unpack.peak_kib),
            ok};
}

}  // namespace

int main(int argc, char** argv) {
    const size_t mebibytes = argc > 1 ? std::stoul(argv[1]) : 100;
    // mkdtemp replaces the trailing XXXXXX in place, hence the writable buffer of a std::string.
    std::string folder_template = (fs::temp_directory_path() / "cpt-package-bench-XXXXXX").string();
    if (mkdtemp(folder_template.data()) == nullptr) return 1;
    const fs::path work = folder_template;
    const fs::path package = work / "Counselport-1.0.0.tar.gz";
    const fs::path minisig = work / "package.minisig";

    make_bundle(work / "build/Counselport.app", mebibytes);
    // Builds a key pair with -W (no password, so signing never prompts), packs the bundle, then
    // signs the package. Paths are single-quoted for the shell, and the chain stops at the first
    // command that fails.
    const bool prepared =
        shell("minisign -G -W -p '" + (work / "key.pub").string() + "' -s '" +
              (work / "key.sec").string() + "' >/dev/null") &&
        shell("tar -C '" + (work / "build").string() + "' -czf '" + package.string() +
              "' Counselport.app") &&
        shell("minisign -S -s '" + (work / "key.sec").string() + "' -m '" + package.string() +
              "' -x '" + minisig.string() + "' -t bench >/dev/null");
    if (!prepared) {
        std::fprintf(stderr, "could not prepare the package (are minisign and tar installed?)\n");
        fs::remove_all(work);
        return 1;
    }
    // libsodium's encoded length counts a terminating NUL, which pop_back drops so the text holds
    // only base64 characters.
    auto base64 = [](const std::string& bytes) {
        std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                         '\0');
        sodium_bin2base64(text.data(), text.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        text.pop_back();
        return text;
    };
    // The updater receives the whole signature file and the whole public-key file, each as base64
    // of their bytes.
    const std::string signature = base64(read_file(minisig));
    const std::string public_key = base64(read_file(work / "key.pub"));
    // The real compressed size, not the requested one, sets the memory goal below.
    const double package_mib = static_cast<double>(fs::file_size(package)) / (1 << 20);

    const Measure ours = measure_updater(package, signature, public_key, work);
    const Measure commands = measure_commands(package, minisig, work / "key.pub", work);
    fs::remove_all(work);

    std::printf("package: %.1f MiB, mean of %d rounds\n", package_mib, kRounds);
    std::printf("%-36s %10s %14s\n", "", "seconds", "peak RSS MiB");
    std::printf("%-36s %10.3f %14.1f%s\n", "updater: verify + extract", ours.seconds,
                ours.peak_kib / 1024.0, ours.ok ? "" : "  (FAILED)");
    std::printf("%-36s %10.3f %14.1f%s\n", "minisign -V, then tar xzf", commands.seconds,
                commands.peak_kib / 1024.0, commands.ok ? "" : "  (FAILED)");
    const bool fast_enough = ours.seconds <= commands.seconds;
    // E.g. a 98.5 MiB package allows a peak of at most 130.5 MiB.
    const bool small_enough = ours.peak_kib / 1024.0 <= package_mib + 32;
    std::printf("goal time (no slower than both commands): %s\n", fast_enough ? "met" : "MISSED");
    std::printf("goal memory (<= package + 32 MiB = %.1f MiB): %s\n", package_mib + 32,
                small_enough ? "met" : "MISSED");
    // The exit status reflects only whether both paths succeeded; a missed goal still exits with
    // 0.
    return ours.ok && commands.ok ? 0 : 1;
}
