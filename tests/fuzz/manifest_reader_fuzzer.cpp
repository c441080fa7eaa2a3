// Whatever a release feed or a package sends as JSON ends as a manifest, an identity, or a
// failure with a reason; nothing read is nested deeper than the writer can render.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updates/bounded_json.h"
#include "updates/bundle_identity.h"
#include "updates/manifest.h"

namespace {

void require_reason(const std::string& error) {
    if (error.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cpt::updates;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto identity = parse_bundle_identity(input); !identity) require_reason(identity.error());

    auto document = parse_bounded_json(input);
    if (!document) {
        require_reason(document.error());
        return 0;
    }
    // The debug line of the feed renders every document that was read.
    (void)document->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto manifest = read_release_manifest(*document);
    if (!manifest) {
        require_reason(manifest.error());
        return 0;
    }
    (void)describe(*manifest);
    const auto quiet = [](cpt::logging::Level, std::string_view, std::string_view) {};
    auto entry = choose_platform_entry(*manifest, {"linux-x86_64"}, quiet);
    if (!entry) require_reason(entry.error());
    return 0;
}
