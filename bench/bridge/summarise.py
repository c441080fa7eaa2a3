#!/usr/bin/env python3
"""Prints the bridge benchmark's table from the results the timing page posted.

Each line of the results file is one round of one case: {"case", "outcome", "clockStepMicros",
"samples"} with samples in microseconds. Each figure is the median over the rounds of that
round's figure. Ratios are taken against the echo in an isolated world, the kind of world the
shell's transport uses; the page-world echo is shown beside it. The page clock steps in 20 µs, so
percentiles are multiples of that step; the mean is not, and is shown too. Exits 1 when a case is
missing or a call ended the wrong way (a focus refused, a refused call let through).
"""

import json
import math
import statistics
import sys

FLOOR = "floor (isolated world)"
GOAL = 1.5
# Cases of the shell and how their calls must end.
EXPECTED = {
    "desktop_focus_main_window": "resolved",
    "rejected (reload_main_webview)": "rejected",
}


def percentile(sorted_samples, fraction):
    """Nearest-rank percentile."""
    rank = max(1, math.ceil(fraction * len(sorted_samples)))
    return sorted_samples[rank - 1]


def read_cases(path):
    rounds = {}
    with open(path) as results:
        for line in results:
            entry = json.loads(line)
            samples = sorted(entry["samples"])
            rounds.setdefault(entry["case"], []).append({
                "count": len(samples),
                "p50": percentile(samples, 0.50),
                "p99": percentile(samples, 0.99),
                "mean": sum(samples) / len(samples),
                "step": entry.get("clockStepMicros") or 0,
                "outcome": entry["outcome"],
            })
    cases = {}
    for name, figures in rounds.items():
        cases[name] = {key: statistics.median(round_[key] for round_ in figures)
                       for key in ("count", "p50", "p99", "mean", "step")}
        cases[name]["rounds"] = len(figures)
        # A case counts as ending the wrong way if any round did.
        endings = {next(iter(round_["outcome"])) for round_ in figures}
        cases[name]["outcome"] = figures[0]["outcome"] if len(endings) == 1 else {"mixed": True}
    return cases


def check_outcomes(cases):
    good = True
    for name, ending in EXPECTED.items():
        if name not in cases:
            print(f"missing case: {name}", file=sys.stderr)
            good = False
        elif ending not in cases[name]["outcome"]:
            print(f"{name}: expected the call to be {ending}, got {cases[name]['outcome']}",
                  file=sys.stderr)
            good = False
    return good


def main(path):
    cases = read_cases(path)
    good = check_outcomes(cases)
    if FLOOR not in cases or cases[FLOOR]["p50"] <= 0:
        print(f"no usable case: {FLOOR}", file=sys.stderr)
        return 1
    floor = cases[FLOOR]
    print(f"{'case':32} {'rounds×calls':>12} {'p50 µs':>8} {'p99 µs':>8} {'mean µs':>8} "
          f"{'p50 ×floor':>10} {'p99 ×floor':>10} {'mean ×floor':>11}")
    for name, figures in cases.items():
        calls = f"{figures['rounds']}×{figures['count']:.0f}"
        print(f"{name:32} {calls:>12} {figures['p50']:>8.0f} {figures['p99']:>8.0f} "
              f"{figures['mean']:>8.1f} {figures['p50'] / floor['p50']:>10.2f} "
              f"{figures['p99'] / floor['p99']:>10.2f} {figures['mean'] / floor['mean']:>11.2f}")
    print(f"figures: median over rounds; page clock step: "
          f"{max(f['step'] for f in cases.values()):.0f} µs")
    for name in EXPECTED:
        if name in cases:
            ratio = cases[name]["p50"] / floor["p50"]
            verdict = "met" if ratio <= GOAL else "missed"
            print(f"goal p50 ≤ {GOAL}× floor, {name}: {verdict} ({ratio:.2f}×)")
    refused = cases.get("rejected (reload_main_webview)")
    if refused:
        print(f"refused call answered: {refused['outcome'].get('rejected')}")
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
