#!/usr/bin/python3
"""Writes the example melody, examples/melody.mid: a format 1 Standard MIDI
File with a tempo track and one melody track of fifteen notes, at 100 beats
per minute. Uses Debian's python3-mido, which installs for /usr/bin/python3.

Usage: examples/make_melody.py [OUTPUT]   (default: melody.mid beside this script)
"""
import os
import sys

import mido

# Note numbers and lengths in quarter notes.
MELODY = [(60, 1), (64, 1), (67, 1), (64, 1), (65, 1), (69, 1), (72, 1), (69, 1),
          (67, 1), (65, 1), (64, 1), (62, 1), (60, 1), (55, 1), (60, 2)]
TICKS_PER_QUARTER = 480


def melody_file():
    song = mido.MidiFile(type=1, ticks_per_beat=TICKS_PER_QUARTER)
    tempo = mido.MidiTrack()
    tempo.append(mido.MetaMessage('track_name', name='tempo', time=0))
    tempo.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(100), time=0))
    tempo.append(mido.MetaMessage('end_of_track', time=0))
    melody = mido.MidiTrack()
    melody.append(mido.MetaMessage('track_name', name='melody', time=0))
    melody.append(mido.Message('program_change', program=0, time=0))
    for note, quarters in MELODY:
        melody.append(mido.Message('note_on', note=note, velocity=96, time=0))
        melody.append(mido.Message('note_off', note=note, velocity=64, time=quarters * TICKS_PER_QUARTER))
    melody.append(mido.MetaMessage('end_of_track', time=0))
    song.tracks.extend([tempo, melody])
    return song


if __name__ == '__main__':
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                               'melody.mid')
    melody_file().save(output)
