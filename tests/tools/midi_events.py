#!/usr/bin/python3
"""Prints the channel messages of a MIDI file as read by mido, an independent
reader: one line "TICK KIND CHANNEL NOTE VELOCITY" per note message, after a
line "format F ticks T tracks N". Ticks count from the start of the file."""
import sys

import mido

song = mido.MidiFile(sys.argv[1])
print('format %d ticks %d tracks %d' % (song.type, song.ticks_per_beat, len(song.tracks)))
for track in song.tracks:
    tick = 0
    for message in track:
        tick += message.time
        if message.type in ('note_on', 'note_off'):
            print('%d %s %d %d %d' % (tick, message.type, message.channel, message.note, message.velocity))
