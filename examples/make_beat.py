#!/usr/bin/python3
"""Writes the example beat, examples/beat.mid: a format 1 Standard MIDI File
with a tempo track and a General MIDI drum track (channel 10) of four bars:
bass drum (note 36), snare (38) and closed hi-hat (42), with a crash cymbal
(49) on the first beat. The first three bars are at 100 beats per minute and
the last slows to 80. The bass drum falls on 1, the "and" of 2, 3 and the
"and" of 4: sixteen kicks. Like most files, it ends each drum note with a
note-on of velocity 0. Uses Debian's python3-mido, which installs for
/usr/bin/python3.

Usage: examples/make_beat.py [OUTPUT]   (default: beat.mid beside this script)
"""
import os
import sys

import mido

TICKS_PER_QUARTER = 480
BARS = 4
DRUM_CHANNEL = 9  # channel 10, counted from 0
BASS_DRUM, SNARE, CLOSED_HAT, CRASH = 36, 38, 42, 49
# Where each drum strikes in a bar of four quarter notes, in quarter notes.
PATTERN = {
    BASS_DRUM: [0, 1.5, 2, 3.5],
    SNARE: [1, 3],
    CLOSED_HAT: [0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5],
}
STRIKE_TICKS = TICKS_PER_QUARTER // 4
VELOCITY = {BASS_DRUM: 110, SNARE: 100, CLOSED_HAT: 70, CRASH: 100}


def strikes():
    """(tick, note) of every drum strike."""
    found = [(0, CRASH)]
    for bar in range(BARS):
        for note, quarters in PATTERN.items():
            found += [(round((bar * 4 + quarter) * TICKS_PER_QUARTER), note) for quarter in quarters]
    return sorted(found)


def drum_track():
    # (tick, order, message): a note ends before another starts at its tick.
    events = []
    for tick, note in strikes():
        events.append((tick, 1, mido.Message('note_on', channel=DRUM_CHANNEL, note=note, velocity=VELOCITY[note])))
        events.append((tick + STRIKE_TICKS, 0, mido.Message('note_on', channel=DRUM_CHANNEL, note=note, velocity=0)))
    events.sort(key=lambda event: (event[0], event[1], event[2].note))
    track = mido.MidiTrack()
    track.append(mido.MetaMessage('track_name', name='drums', time=0))
    now = 0
    for tick, _, message in events:
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage('end_of_track', time=BARS * 4 * TICKS_PER_QUARTER - now))
    return track


def tempo_track():
    track = mido.MidiTrack()
    track.append(mido.MetaMessage('track_name', name='tempo', time=0))
    track.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
    track.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(100), time=0))
    track.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(80), time=3 * 4 * TICKS_PER_QUARTER))
    track.append(mido.MetaMessage('end_of_track', time=0))
    return track


def beat_file():
    song = mido.MidiFile(type=1, ticks_per_beat=TICKS_PER_QUARTER)
    song.tracks.extend([tempo_track(), drum_track()])
    return song


if __name__ == '__main__':
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                               'beat.mid')
    beat_file().save(output)
