#!/usr/bin/python3
"""vargo play and vargo record at 10^4, 10^5 and 10^6 notes, each against
its floor: a small C program (bench/command_floor/) that reads the same
files and writes the same output byte for byte, doing no more than that.

    command_scale.py BIN RESULTS.json

BIN is the folder with vargo, its module files, the floors and
measured_run, which starts each program and reports its time and memory.

The inputs are written here, into a scratch folder: a note file of N notes
with no note repeated at once, a one-track beat of N bass drum note-ons 60
ticks apart at 240 bpm (a long beat: 10^6 kicks last 8.7 hours), and a
one-track song of N note-ons with their note-offs. Play is
`vargo play NOTES --kicks-from BEAT -o OUT.mid --next-noteoff 2`, record is
`vargo record SONG -o NOTES.vargo` into a new file. Every run's output must
equal its floor's; each is run three times, and the median time and the
largest resident memory are kept. bench_report.py commands formats them.
"""
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

# The fuzz corpus's writer of Standard MIDI File pieces, imported without
# leaving compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))
from make_midi_file_corpus import header, track, variable_length  # noqa: E402

SIZES = (10_000, 100_000, 1_000_000)
RUNS = 3


def one_track_song(events):
    return header(0, 1) + track(*events, b"\x00\xff\x2f\x00")


def write_inputs(folder, n):
    chosen = random.Random(n)
    notes, last = bytearray(), -1
    for _ in range(n):
        note = chosen.randrange(36, 96)
        while note == last:
            note = chosen.randrange(36, 96)
        notes.append(note)
        last = note
    with open(os.path.join(folder, "notes.vargo"), "wb") as out:
        out.write(notes)
    beat = [b"\x00\xff\x51\x03\x03\xd0\x90"]  # 250000 us a quarter note: 240 bpm
    for i in range(n):
        beat.append(variable_length(0 if i == 0 else 30) + b"\x99\x24\x64")
        beat.append(variable_length(30) + b"\x89\x24\x00")
    with open(os.path.join(folder, "beat.mid"), "wb") as out:
        out.write(one_track_song(beat))
    song = []
    for i in range(n):
        note = chosen.randrange(36, 96)
        song.append(variable_length(0 if i == 0 else 15) + bytes([0x90, note, 80]))
        song.append(variable_length(15) + bytes([0x80, note, 0]))
    with open(os.path.join(folder, "song.mid"), "wb") as out:
        out.write(one_track_song(song))


def run(measured_run, command, folder, outputs):
    """One run in `folder`: seconds, largest resident memory in bytes, and
    the bytes of standard output and of each output file."""
    for name in outputs:
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    done = subprocess.run([measured_run, "listing.txt"] + command, cwd=folder, stdout=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed in {folder}")
    seconds, resident = done.stdout.split()
    produced = []
    for name in ["listing.txt"] + outputs:
        with open(os.path.join(folder, name), "rb") as made:
            produced.append(made.read())
    return float(seconds), int(resident), produced


def measure(measured_run, name, command, floor, folder, outputs, n):
    times, floor_times, memory, floor_memory = [], [], 0, 0
    for _ in range(RUNS):
        seconds, resident, produced = run(measured_run, command, folder, outputs)
        floor_seconds, floor_resident, floor_produced = run(measured_run, floor, folder, outputs)
        if produced != floor_produced:
            sys.exit(f"{name} of {n} notes: vargo's output differs from its floor's")
        times.append(seconds)
        floor_times.append(floor_seconds)
        memory = max(memory, resident)
        floor_memory = max(floor_memory, floor_resident)
    return {"command": name, "notes": n, "seconds": statistics.median(times),
            "floor_seconds": statistics.median(floor_times), "memory": memory, "floor_memory": floor_memory}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: command_scale.py BIN RESULTS.json")
    bin_folder, results = sys.argv[1:]
    tool = lambda name: os.path.join(os.path.abspath(bin_folder), name)
    vargo, measured_run = tool("vargo"), tool("vargo_measured_run")
    rows = []
    folder = tempfile.mkdtemp(prefix="vargo-command-scale-")
    try:
        for n in SIZES:
            write_inputs(folder, n)
            rows.append(measure(measured_run, "play",
                                [vargo, "play", "notes.vargo", "--kicks-from", "beat.mid", "-o", "out.mid",
                                 "--next-noteoff", "2"],
                                [tool("vargo_floor_play"), "notes.vargo", "beat.mid", "out.mid"], folder,
                                ["out.mid"], n))
            rows.append(measure(measured_run, "record", [vargo, "record", "song.mid", "-o", "taken.vargo"],
                                [tool("vargo_floor_record"), "song.mid", "taken.vargo"], folder, ["taken.vargo"], n))
    finally:
        shutil.rmtree(folder)
    with open(results, "w") as out:
        json.dump(rows, out, indent=1)


if __name__ == "__main__":
    main()
