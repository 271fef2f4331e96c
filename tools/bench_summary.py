#!/usr/bin/env python3
"""Prints the figures that tools/bench.sh gathered as one Markdown table, each
beside its limit and the ratio of the two, and the machine they were measured
on. Exits 1 if a figure misses its limit. The limits of the tick's figures,
and what they are per, come from the counters that bench/bench_tick.cpp
writes beside them (`limit` in seconds, `ratio`, `tests`).

Usage: bench_summary.py RESULTS_DIR"""

import json
import os
import platform
import re
import statistics
import sys

# Limits of the figures that no benchmark carries, in the units of the table.
DRAW_OVERHEAD_LIMIT = 0.10
STARTUP_LIMIT_MS = 150.0
BESIDE_BARE_LIMIT = 1.10


def median_runs(path):
    """The median row of each benchmark, by name without its suffix."""
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    return {run["run_name"].split("/repeats:")[0]: run for run in runs if run.get("aggregate_name") == "median"}


def medians(path):
    """Median real time in ns of each benchmark, by name without its suffix."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    return {name: run["real_time"] * scale[run["time_unit"]] for name, run in median_runs(path).items()}


def counter(run, name):
    """A counter of a benchmark's median row; a missing one stops the summary."""
    if name not in run:
        sys.exit(f"bench_summary.py: {run['run_name']} carries no counter '{name}'")
    return run[name]


def side_by_side(path):
    """The runs of the game and of the library alone: (ms, kb) by name."""
    runs = {"game": [], "bare": []}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                name, ms, kb = line.split()
                runs[name].append((float(ms), int(kb)))
    return runs


def beside_bare(row, what, runs):
    """Rows for the game's time over the library alone's: fastest runs and medians."""
    game = [ms for ms, _ in runs["game"]]
    bare = [ms for ms, _ in runs["bare"]]
    for how, pick in (("fastest runs", min), ("medians", statistics.median)):
        ratio = pick(game) / pick(bare)
        row(f"{what}, the game over the library alone (bare_start), {how} of {len(game)} each, taking turns",
            f"{ratio:.3f} ({pick(game):.1f} ms vs {pick(bare):.1f} ms)", f"{BESIDE_BARE_LIMIT:.2f}",
            ratio / BESIDE_BARE_LIMIT, ratio <= BESIDE_BARE_LIMIT)


def machine():
    model = "unknown"
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo", encoding="utf-8") as f:
        mem_kb = int(f.readline().split()[1])
    osname = platform.platform()
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            if line.startswith("PRETTY_NAME="):
                osname = line.split("=", 1)[1].strip().strip('"')
    return (f"{os.cpu_count()} x {model}, {mem_kb / 1024 / 1024:.1f} GiB memory, "
            f"{osname}, Linux {platform.release()}")


def main():
    results = sys.argv[1]
    tick_runs = median_runs(os.path.join(results, "tick.json"))
    tick = medians(os.path.join(results, "tick.json"))
    frame = medians(os.path.join(results, "frame.json"))
    screen = medians(os.path.join(results, "screen.json"))
    rows = []
    missed = []

    def row(figure, value, limit="", ratio=None, met=None):
        verdict = "" if met is None else ("met" if met else "**missed**")
        if met is False:
            missed.append(figure)
        rows.append((figure, value, limit, "" if ratio is None else f"{ratio:.3f}", verdict))

    worst = tick_runs["BM_WorstTick"]
    per_test = tick["BM_WorstTick"] / counter(worst, "tests")
    test_limit_ns = round(counter(worst, "limit") * 1e9, 6)
    ratio = counter(worst, "ratio")
    row("simulate_tick, worst case (100 marchers, 96 shots, no hit): per shot-against-marcher test",
        f"{per_test:.3f} ns ({tick['BM_WorstTick'] / 1e3:.2f} us a tick)", f"{test_limit_ns} ns",
        ratio, ratio <= 1.0)
    for case, what in (("fresh", "a fresh game, as after a replay's title"),
                       ("busy", "a busy game: 100 marchers, 96 shots falling onto them"),
                       ("worst", "the worst tick's set-up run on")):
        name = f"BM_Backlog/{case}"
        ms = tick[name] / 1e6
        ratio = counter(tick_runs[name], "ratio")
        row(f"backlog of 500 ticks, {what}", f"{ms:.3f} ms", f"{round(counter(tick_runs[name], 'limit') * 1e3, 6)} ms",
            ratio, ratio <= 1.0)

    ours, alone = frame["BM_DrawField"], frame["BM_LibraryCallsAlone"]
    overhead = ours / alone - 1.0
    row("draw_field into back_buffer, worst case, beside the library calls alone",
        f"{ours / 1e3:.1f} us vs {alone / 1e3:.1f} us: overhead {overhead * 100:+.1f} %",
        f"{DRAW_OVERHEAD_LIMIT * 100:.0f} %", overhead / DRAW_OVERHEAD_LIMIT, overhead <= DRAW_OVERHEAD_LIMIT)

    present, copy = screen["BM_Present"], screen["BM_MemcpyWindow"]
    row("present to the Xvfb window (depth 24), beside memcpy of 496 x 540 x 4 bytes",
        f"{present / 1e3:.1f} us vs {copy / 1e3:.1f} us", "memcpy", present / copy)
    row("title frame (draw_title_frame, present included)", f"{screen['BM_TitleFrame'] / 1e3:.1f} us")
    row("game-over frame (draw_game_over_picture + present)", f"{screen['BM_GameOverFrame'] / 1e3:.1f} us")
    row("worst game frame to the window (draw_field with present)", f"{screen['BM_WorstGameFrame'] / 1e3:.1f} us")

    with open(os.path.join(results, "allocations.txt"), encoding="utf-8") as f:
        for m in re.finditer(r"^(\w+): (\d+) allocations in (\d+) passes; the library's calls alone make (\d+)",
                             f.read(), re.M):
            name, ours_n, passes, library_n = m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4))
            row(f"heap allocations, {name} loop, {passes} passes (main thread)",
                f"{ours_n} ({ours_n / passes:g} a pass)", f"{library_n} (the library's own calls)",
                None, ours_n == library_n)

    startup = side_by_side(os.path.join(results, "startup.txt"))
    game_ms = [ms for ms, _ in startup["game"]]
    median_ms = statistics.median(game_ms)
    row(f"start-up to the first title frame on screen, median of {len(game_ms)}",
        f"{median_ms:.1f} ms (from {min(game_ms):.1f} to {max(game_ms):.1f})",
        f"{STARTUP_LIMIT_MS:.0f} ms", median_ms / STARTUP_LIMIT_MS, median_ms <= STARTUP_LIMIT_MS)
    beside_bare(row, "start-up to the first title frame", startup)
    row("peak memory (VmHWM) at the first title frame",
        f"{statistics.median(kb for _, kb in startup['game']) / 1024:.1f} MiB "
        f"(the library alone: {statistics.median(kb for _, kb in startup['bare']) / 1024:.1f} MiB)")
    beside_bare(row, "from P on the game-over screen to the next title frame",
                side_by_side(os.path.join(results, "reload.txt")))

    cpu = {}
    with open(os.path.join(results, "cpu.txt"), encoding="utf-8") as f:
        for line in f:
            name, game, server = line.split()
            cpu[name] = (float(game), float(server))
    for name, what in (("title", "title screen (unpaced)"), ("play_2_marchers", "play, fresh game (2 marchers)"),
                       ("play_20_marchers", "play, 20 marchers allowed (after 567 kills)"),
                       ("game_over", "game-over screen (unpaced)")):
        game, server = cpu[name]
        row(f"CPU use over 10 s, {what}", f"{game:.1f} % of a core (the X server: {server:.1f} %)")
    row("peak memory (VmHWM) after a whole game", f"{cpu['peak_kb'][0] / 1024:.1f} MiB")

    print(f"Machine: {machine()}\n")
    print("| Figure | Measured (median) | Limit | Ratio | Target |")
    print("|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    if missed:
        print("\nMissed: " + "; ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
