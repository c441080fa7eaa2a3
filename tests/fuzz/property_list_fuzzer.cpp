// Whatever an update package holds as a bundle's Info.plist or as the start of its executable
// ends as strings and processor names, or as a failure with a reason.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "updates/mach_o.h"
#include "updates/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cpt::updates;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto strings = read_property_list_strings(input); !strings && strings.error().empty())
        std::abort();
    auto architectures = executable_architectures(std::span(data, size));
    if (architectures ? architectures->empty() : architectures.error().empty()) std::abort();
    return 0;
}
