#!/usr/bin/env python3
"""Writes the seed corpus of midi_file_fuzzer: small Standard MIDI Files, each
showing the reader one situation, valid ones first, then broken ones.

usage: fuzz/make_midi_file_corpus.py [FOLDER]   (fuzz/corpus/midi_file_fuzzer by default)
"""
import pathlib
import sys


def big_endian(value, width):
    return value.to_bytes(width, "big")


def variable_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(groups))


def header(file_format, tracks, division=480, extra=b""):
    return (b"MThd" + big_endian(6 + len(extra), 4) + big_endian(file_format, 2) + big_endian(tracks, 2)
            + big_endian(division, 2) + extra)


def chunk(tag, body):
    return tag + big_endian(len(body), 4) + body


def track(*events):
    return chunk(b"MTrk", b"".join(events))


def event(delta, body):
    return variable_length(delta) + body


def tempo(delta, microseconds_per_quarter):
    return event(delta, b"\xFF\x51\x03" + big_endian(microseconds_per_quarter, 3))


END = event(0, b"\xFF\x2F\x00")
MAX_DELTA = 0x0FFFFFFF

VALID = {
    # Every kind of channel message, running status carried across a meta
    # and a system-exclusive event, a text event and an escaped sequence.
    "every-message-kind": header(0, 1) + track(
        tempo(0, 500000),
        event(0, b"\x90\x3C\x64"), event(10, b"\x3E\x50"),
        event(0, b"\xFF\x01\x04tune"), event(5, b"\x3C\x00"),
        event(0, b"\xF0\x03\x7E\x01\xF7"), event(1, b"\x3E\x00"),
        event(0, b"\xF7\x02\xF8\xFA"),
        event(3, b"\x81\x40\x40"), event(0, b"\xA2\x40\x10"), event(0, b"\xB3\x07\x64"),
        event(0, b"\xC4\x05"), event(0, b"\x06"), event(0, b"\xD5\x20"), event(0, b"\xEF\x00\x40"),
        END),
    # Two tracks whose tempo changes make a real tempo map, merged at equal
    # ticks in track order, an unknown chunk between them.
    "two-tracks-tempo-map": header(1, 2, 96) + track(
        tempo(0, 600000), event(0, b"\x90\x3C\x40"), tempo(96, 300000), event(0, b"\x80\x3C\x40"), END)
        + chunk(b"XFIR", b"skipped") + track(
        event(48, b"\x91\x40\x40"), event(48, b"\x81\x40\x40"), tempo(0, 300000), tempo(1, 450000), END),
    # One tempo, given again later and twice at one tick: a map the writer's
    # single tempo expresses.
    "repeated-tempo": header(1, 2, 240) + track(
        tempo(0, 400000), tempo(0, 400000), event(0, b"\x99\x24\x7F"), tempo(240, 400000), END) + track(
        event(120, b"\x99\x26\x7F"), event(120, b"\x89\x26\x00"), END),
    # Timecode: 25 frames of 40 ticks a second.
    "timecode": header(0, 1, 0xE728) + track(event(1000, b"\x90\x3C\x40"), event(1000, b"\x80\x3C\x40"), END),
    # The longest delta a file can hold, which the writer writes again.
    "longest-delta": header(0, 1) + track(event(MAX_DELTA, b"\x90\x3C\x40"), END),
    # Two tracks that merge into a gap longer than one delta can hold, which
    # the writer refuses.
    "gap-too-long": header(1, 2) + track(event(MAX_DELTA, b"\x90\x3C\x40"), END) + track(
        event(MAX_DELTA, b"\xFF\x06\x01A"), event(MAX_DELTA, b"\xFF\x06\x01B"), event(1, b"\x90\x30\x40"), END),
    # A header longer than six bytes, a track without End of Track, bytes
    # after another's End of Track.
    "loose-ends": header(1, 2, extra=b"\x00\x00") + track(event(0, b"\x90\x3C\x40"))
        + track(END, b"\x00\x90\x3C\x40"),
    # As vargo play writes: one track, the tempo at tick 0.
    "as-vargo-writes": header(0, 1) + track(
        tempo(0, 500000), event(0, b"\x90\x3C\x37"), event(480, b"\x90\x40\x37"), event(0, b"\x80\x3C\x37"),
        END),
}

BROKEN = {
    "not-a-midi-file": b"RIFF\x04\x00\x00\x00WAVE",
    "header-chunk-too-short": b"MThd" + big_endian(4, 4) + big_endian(0, 4),
    "header-cut-short": b"MThd" + big_endian(6, 4) + big_endian(0, 2),
    "format-3": header(3, 1) + track(END),
    "format-2": header(2, 1) + track(END),
    "no-tracks": header(1, 0),
    "format-0-with-two-tracks": header(0, 2) + track(END) + track(END),
    "zero-ticks-per-quarter": header(0, 1, 0) + track(END),
    "unknown-timecode": header(0, 1, 0xE928) + track(END),
    "zero-ticks-per-frame": header(0, 1, 0xE700) + track(END),
    "missing-track": header(1, 2) + track(END),
    "unprintable-chunk-tag": header(0, 1) + b"\x1B[2J" + big_endian(100, 4),
    "track-claims-too-much": header(0, 1) + b"MTrk" + big_endian(0xFFFFFFFF, 4) + END,
    "delta-of-five-bytes": header(0, 1) + track(b"\x81\x81\x81\x81\x01\x90\x3C\x40"),
    "track-ends-inside-delta": header(0, 1) + track(b"\x81"),
    "track-ends-after-delta": header(0, 1) + track(b"\x00"),
    "track-ends-inside-message": header(0, 1) + track(event(0, b"\xB0\x07")),
    "track-ends-inside-meta": header(0, 1) + track(event(0, b"\xFF")),
    "data-without-status": header(0, 1) + track(event(0, b"\x3C\x40")),
    "status-inside-message": header(0, 1) + track(event(0, b"\x90\x3C\x90")),
    "meta-runs-past-track": header(0, 1) + track(event(0, b"\xFF\x01\x7Fab")),
    "sysex-runs-past-track": header(0, 1) + track(event(0, b"\xF0\x8F\xFF\xFF\x7F\x7E")),
    "short-tempo": header(0, 1) + track(event(0, b"\xFF\x51\x02\x07\xA1")),
    "system-common-status": header(0, 1) + track(event(0, b"\xF1\x10")),
}


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                          pathlib.Path(__file__).resolve().parent / "corpus" / "midi_file_fuzzer")
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in {**VALID, **BROKEN}.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
