#!/usr/bin/python3
"""The reports of scripts/bench, all formatted here.

    bench_report.py scale RESULTS.json PLOT.png
reads the benchmark program's JSON output and prints the scale tables: a
patch of N players and N recorders per instance and block, loads per byte
beside their limit and where a load's time goes step by step, and ten
million notes recorded per million. Draws the three as one plot image.

    bench_report.py commands RESULTS.json
prints vargo play and vargo record at 10^4 to 10^6 notes against their
floors (bench/command_scale.py writes RESULTS): time, memory per note, the
ratio to the floor and how the time per note grows, each against its goal.

    bench_report.py instructions TOTALS.txt PATHS.txt
prints the instructions per call of each process path: TOTALS holds each
callgrind profile part's name and instruction total, tab-separated; PATHS
is what vargo_callgrind_paths prints (the passes per path, and per path its
limit and the path its pass also takes once).
"""
import json
import re
import sys

PATCH = re.compile(r"^patch block: N players and N recorders/N:(\d+)$")
LOADING = re.compile(r"^loading a note file, (\d+)(KiB|MiB)$")
RECORDING = "midiIn: recording 10000000 notes/iterations:1"
MILLION = re.compile(r"^ns per note, million (\d+)$")
FLAT_UP_TO = 1000
FLAT_GOAL = 1.3
UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(path):
    """Each benchmark's median run by name (the run itself without repetitions)."""
    with open(path) as results:
        runs = json.load(results)["benchmarks"]
    found = {}
    for run in runs:
        if run.get("error_occurred"):
            continue
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = run.get("run_name", run["name"])
        if name not in found or run.get("run_type") == "aggregate":
            found[name] = run
    return found


def nanoseconds(run):
    return run["real_time"] * UNITS[run["time_unit"]]


def judged(spread, goal):
    return f"{spread:.2f} (goal <= {goal}: {'met' if spread <= goal else 'MISSED'})"


def patch_table(runs):
    """Rows of N, instances, block time and the time per instance and block
    less the empty patch's block (the host's own steps)."""
    blocks = {}
    for name, run in runs.items():
        match = PATCH.match(name)
        if match:
            blocks[int(match.group(1))] = (int(run["instances"]), nanoseconds(run))
    empty = blocks.pop(0, (0, 0.0))[1]
    rows = sorted((n, instances, block, (block - empty) / instances) for n, (instances, block) in blocks.items())
    if not rows:
        return rows
    least = min(row[3] for row in rows if row[0] <= FLAT_UP_TO)
    print(f"an empty patch's block (the host's own steps, left out below): {empty:.2f} ns\n")
    print("| N | instances | time per block | per instance and block | against the least up to 1000 |")
    print("|---:|---:|---:|---:|---:|")
    for n, instances, block, each in rows:
        print(f"| {n} | {instances} | {block / 1e3:.2f} us | {each:.2f} ns | {each / least:.2f} |")
    spread = max(row[3] for row in rows if row[0] <= FLAT_UP_TO) / least
    print(f"\nspread of the cost per instance from N = 1 to {FLAT_UP_TO}: {judged(spread, FLAT_GOAL)}\n")
    return rows


def load_table(runs):
    rows = []
    for name, run in runs.items():
        match = LOADING.match(name)
        if not match:
            continue
        size = match.group(1) + match.group(2)
        byte_count = int(match.group(1)) * (1024 if match.group(2) == "KiB" else 1024 * 1024)
        limit = runs.get("read(2): whole file, " + size)
        if limit is not None:
            rows.append((byte_count, size, nanoseconds(run) / byte_count, nanoseconds(limit) / byte_count))
    rows.sort()
    if rows:
        print("| file | loading, per byte | limit (open, read, close), per byte | ratio |")
        print("|---|---:|---:|---:|")
        for _, size, loading, limit in rows:
            print(f"| {size} | {loading * 1e3:.1f} ps | {limit * 1e3:.1f} ps | {loading / limit:.2f} |")
        print()
    return rows


def load_steps_table(runs, size):
    """The loader's steps beyond the limit, one at a time, for one file size."""
    steps = [
        ("open, read, close (the limit)", "read(2): whole file, "),
        ("+ the exclusive lock (flock)", "read(2) + exclusive lock, "),
        ("+ the length query (fstat)", "read(2) + lock + length query, "),
        ("loading a note file", "loading a note file, "),
    ]
    found = [(label, runs.get(prefix + size)) for label, prefix in steps]
    if any(run is None for _, run in found):
        return
    limit = nanoseconds(found[0][1])
    print(f"| {size}: step | time | added | against the limit |")
    print("|---|---:|---:|---:|")
    before = None
    for label, run in found:
        time = nanoseconds(run)
        added = "" if before is None else f"{(time - before) / 1e3:+.2f} us"
        print(f"| {label} | {time / 1e3:.2f} us | {added} | {time / limit:.2f} |")
        before = time
    print()


def recording_table(runs):
    run = runs.get(RECORDING)
    if run is None:
        return []
    parts = sorted((int(MILLION.match(key).group(1)), value) for key, value in run.items()
                   if isinstance(key, str) and MILLION.match(key))
    print("| notes | midiIn per note |")
    print("|---|---:|")
    for million, each in parts:
        print(f"| {million - 1} to {million} million | {each:.2f} ns |")
    values = [each for _, each in parts]
    exact = "yes" if run.get("file exact") == 1 else "NO"
    print(f"\nspread of the cost per note: {max(values) / min(values):.2f}; "
          f"the note file holds exactly the notes sent: {exact}\n")
    return parts


def plot(patch, loads, recording, image):
    # Only the scale report draws; the instruction counts need no matplotlib.
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, (left, middle, right) = plt.subplots(1, 3, figsize=(15, 4.5))
    if patch:
        left.plot([row[0] for row in patch], [row[3] for row in patch], "o-")
        left.set_xscale("log")
        left.set_ylim(bottom=0)
        left.set_xlabel("N (a patch of N players and N recorders)")
        left.set_ylabel("ns per instance and block")
        left.set_title("One block of a patch")
    if loads:
        middle.plot([row[0] for row in loads], [row[2] * 1e3 for row in loads], "o-", label="loading")
        middle.plot([row[0] for row in loads], [row[3] * 1e3 for row in loads], "s--",
                    label="limit: open, read, close")
        middle.set_xscale("log", base=2)
        middle.set_yscale("log")
        middle.set_xlabel("note file, bytes")
        middle.set_ylabel("ps per byte")
        middle.set_title("Loading a note file")
        middle.legend()
    if recording:
        right.plot([million for million, _ in recording], [each for _, each in recording], "o-")
        right.set_ylim(bottom=0)
        right.set_xlabel("million notes recorded")
        right.set_ylabel("ns per note")
        right.set_title("Recording 10 000 000 notes through midiIn")
    for axes in (left, middle, right):
        axes.grid(True, which="both", alpha=0.3)
    figure.tight_layout()
    figure.savefig(image, dpi=80)


def scale_report(results, image):
    runs = medians(results)
    patch = patch_table(runs)
    loads = load_table(runs)
    for size in ("64KiB", "16MiB"):
        load_steps_table(runs, size)
    recording = recording_table(runs)
    plot(patch, loads, recording, image)
    print(f"(plot: {image})")


def tab_rows(path):
    with open(path) as lines:
        return [line.rstrip("\n").split("\t") for line in lines if line.strip()]


def instructions_report(totals_path, paths_path):
    """Each path's instructions per call, less the path its pass also takes,
    beside its limit's."""
    totals = {row[0]: float(row[1]) for row in tab_rows(totals_path) if len(row) > 1}
    passes = 1.0
    order, limit, less = [], {}, {}
    for row in tab_rows(paths_path):
        if row[0] == "passes":
            passes = float(row[1])
        elif row[0] == "path":
            row += [""] * (4 - len(row))
            order.append(row[1])
            limit[row[1]], less[row[1]] = row[2], row[3]
    per_call = {name: totals.get(name, 0.0) / passes for name in order}
    # In the paths' order, as the program lists them: a path's count is
    # taken less the other path's count as it stands by then.
    for name in order:
        if less[name]:
            per_call[name] -= per_call.get(less[name], 0.0)
    print("| process path | instructions per call | limit | limit's instructions | ratio |")
    print("|---|---:|---|---:|---:|")
    for name in order:
        if not limit[name]:
            print(f"| {name} | {per_call[name]:.0f} | | | |")
        else:
            bound = per_call.get(limit[name], 0.0)
            print(f"| {name} | {per_call[name]:.0f} | {limit[name]} | {bound:.0f} | {per_call[name] / bound:.2f} |")


COMMAND_GOALS = {"play": 2.0, "record": 5.0}
LINEAR_GOAL = 1.3
BYTES_PER_NOTE_GOAL = 100


def commands_report(results):
    with open(results) as made:
        rows = json.load(made)
    print("| command | notes | time | floor's time | against the floor | memory per note | floor's per note |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for row in rows:
        print(f"| {row['command']} | {row['notes']} | {row['seconds']:.3f} s | {row['floor_seconds']:.3f} s | "
              f"{row['seconds'] / row['floor_seconds']:.2f} | {row['memory'] / row['notes']:.0f} B | "
              f"{row['floor_memory'] / row['notes']:.0f} B |")
    print()
    for command, goal in COMMAND_GOALS.items():
        runs = sorted((row for row in rows if row["command"] == command), key=lambda row: row["notes"])
        if not runs:
            continue
        largest = runs[-1]
        ratio = largest["seconds"] / largest["floor_seconds"]
        print(f"{command} of {largest['notes']} notes against its floor: {judged(ratio, goal)}")
        if len(runs) >= 2:
            before = runs[-2]
            growth = (largest["seconds"] / largest["notes"]) / (before["seconds"] / before["notes"])
            print(f"{command}: time per note at {largest['notes']} against {before['notes']} notes: "
                  f"{judged(growth, LINEAR_GOAL)}")
        per_note = largest["memory"] / largest["notes"]
        print(f"{command}: memory per note at {largest['notes']} notes: {per_note:.0f} bytes "
              f"(goal <= {BYTES_PER_NOTE_GOAL}: {'met' if per_note <= BYTES_PER_NOTE_GOAL else 'MISSED'})")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "commands":
        commands_report(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "scale":
        scale_report(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "instructions":
        instructions_report(sys.argv[2], sys.argv[3])
    else:
        sys.exit("usage: bench_report.py scale RESULTS.json PLOT.png | commands RESULTS.json | instructions TOTALS.txt PATHS.txt")


if __name__ == "__main__":
    main()
