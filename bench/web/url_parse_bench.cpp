// Throughput of the URL parser on the inputs of the URL conformance data, beside Node.js's
// built-in URL class on the same inputs, and the heap allocations a parse makes.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "web/url.h"

namespace {

// Lower bound on timed parses per figure; the case list is repeated enough whole rounds to reach
// it.
constexpr long kMinParses = 200000;

// One conformance entry. parsed_base is filled at load time only when a base string is present and
// parses.
struct Case {
    std::string input;
    std::optional<std::string> base;
    std::optional<cpt::web::Url> parsed_base;
    bool valid = true;
};

struct Figure {
    std::string label;
    long parses = 0;
    double nanoseconds = 0;
    // -1 marks "not measured": Node's figures carry no allocation count, and print leaves the
    // column empty.
    double allocations_per_parse = -1;
};

std::vector<Case> load_cases(const std::string& path) {
    std::ifstream in(path);
    // Parsing without exceptions yields a discarded value on bad JSON, which fails is_array, so an
    // unreadable file gives no cases and main reports it.
    const auto data = nlohmann::json::parse(in, nullptr, false);
    std::vector<Case> cases;
    if (!data.is_array()) return cases;
    for (const auto& entry : data) {
        if (!entry.is_object()) continue;
        Case c;
        c.input = entry["input"].get<std::string>();
        if (entry["base"].is_string()) {
            c.base = entry["base"].get<std::string>();
            auto base = cpt::web::parse_url(*c.base);
            if (base.ok()) c.parsed_base = std::move(base.value());
        }
        // Entries without a "failure" member count as valid.
        c.valid = !entry.value("failure", false);
        cases.push_back(std::move(c));
    }
    return cases;
}

// Parses every case, reparsing the base text each time as Node's URL(input, base) must.
std::size_t parse_with_base_text(const Case& c) {
    if (!c.base) {
        auto url = cpt::web::parse_url(c.input);
        return url.ok() ? url->href().size() : 0;
    }
    auto base = cpt::web::parse_url(*c.base);
    if (!base.ok()) return 0;
    auto url = cpt::web::parse_url(c.input, &*base);
    return url.ok() ? url->href().size() : 0;
}

// A base whose text failed to parse leaves parsed_base empty, so here the input is parsed with no
// base at all, whereas parse_with_base_text returns 0 for such a case.
std::size_t parse_with_parsed_base(const Case& c) {
    auto url = cpt::web::parse_url(c.input, c.parsed_base ? &*c.parsed_base : nullptr);
    return url.ok() ? url->href().size() : 0;
}

// CPU time of this thread: the machine may be shared, and time spent waiting for a core is not
// the parser's.
double thread_cpu_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

template <typename Parse>
Figure measure(const std::string& label, const std::vector<const Case*>& cases, Parse parse) {
    // Ceiling division: with 700 cases, (200000 + 699) / 700 = 286 rounds, i.e. 200200 parses.
    const long rounds = (kMinParses + long(cases.size()) - 1) / long(cases.size());
    std::size_t sink = 0;
    // The warm-up pass is outside both the clock and the allocation count.
    for (const Case* c : cases) sink += parse(*c);  // warm-up: fills the parser's scratch buffers
    const long allocations_before = allocation_count();
    const double start = thread_cpu_nanoseconds();
    for (long r = 0; r < rounds; ++r) {
        for (const Case* c : cases) sink += parse(*c);
    }
    const double elapsed = thread_cpu_nanoseconds() - start;
    const long allocations = allocation_count() - allocations_before;
    // Using sink keeps the optimizer from dropping the parse results as unused.
    if (sink == 0) std::puts("(nothing parsed)");
    Figure figure{label, rounds * long(cases.size()), elapsed};
    // E.g. 400400 allocations over 200200 parses gives 2.00 per parse.
    figure.allocations_per_parse = double(allocations) / double(figure.parses);
    return figure;
}

// The Node script prints one line per figure, "label parses nanoseconds". Lines that do not yield
// all three fields are skipped, and its stderr is discarded, so a missing node yields no figures.
std::vector<Figure> run_node(const std::string& data_path) {
    std::vector<Figure> figures;
    const std::string command = "node '" CPT_NODE_URL_BENCH "' '" + data_path + "' " +
                                std::to_string(kMinParses) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return figures;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        Figure figure;
        fields >> figure.label >> figure.parses >> figure.nanoseconds;
        if (fields) {
            figure.label = "node URL, " + figure.label + " inputs";
            figures.push_back(figure);
        }
    }
    pclose(pipe);
    return figures;
}

void print(const Figure& figure) {
    // ns per URL, and parses per second from it: 50 ns per URL gives 1e9 / 50 = 20,000,000.
    const double per_url = figure.nanoseconds / double(figure.parses);
    std::printf("%-44s %9ld %9.1f %12.0f", figure.label.c_str(), figure.parses, per_url,
                1e9 / per_url);
    if (figure.allocations_per_parse >= 0) std::printf(" %10.2f", figure.allocations_per_parse);
    std::printf("\n");
}

}  // namespace

int main() {
    const std::string data_path = std::string(CPT_URL_TESTDATA) + "/wpt/urltestdata.json";
    const std::vector<Case> cases = load_cases(data_path);
    if (cases.empty()) {
        std::fprintf(stderr, "cannot read %s\n", data_path.c_str());
        return 1;
    }
    // Pointers into `cases`, which is const and never resized afterwards, so they stay valid.
    std::vector<const Case*> all, valid;
    for (const Case& c : cases) {
        all.push_back(&c);
        if (c.valid) valid.push_back(&c);
    }

    std::vector<Figure> figures = {
        measure("cpt::web, all inputs", all, parse_with_base_text),
        measure("cpt::web, valid inputs", valid, parse_with_base_text),
        measure("cpt::web, valid inputs, base parsed once", valid, parse_with_parsed_base),
    };
    // Node's rows follow the three cpt::web rows in the printed table.
    const std::vector<Figure> node = run_node(data_path);
    figures.insert(figures.end(), node.begin(), node.end());

    std::printf(
        "URL parsing: %zu inputs of urltestdata.json (%zu valid), relative ones with "
        "their base\n",
        all.size(), valid.size());
    std::printf("(CPU time: this thread for cpt::web, the node process for node)\n");
    std::printf("%-44s %9s %9s %12s %10s\n", "", "parses", "ns/URL", "parses/s", "allocs/URL");
    for (const Figure& figure : figures) print(figure);
    if (node.empty()) std::printf("(node not found: no comparison)\n");
    return 0;
}
