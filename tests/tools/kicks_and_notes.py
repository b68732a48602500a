#!/usr/bin/python3
"""Reads a song and the file vargo play --kicks-from made of it with mido, an
independent reader. Prints "kick TICK SECONDS" for every note-on of the kick
notes (velocity above 0) on the channel in the song, "played TICK" for every
note-on of the file's last track, and "unchanged" when the file's other
tracks hold the song's tracks message for message.
Arguments: SONG.mid OUT.mid NOTES CHANNEL, with NOTES like 35,36 and CHANNEL
counted from 1."""
import sys

import mido

song = mido.MidiFile(sys.argv[1])
out = mido.MidiFile(sys.argv[2])
notes = {int(note) for note in sys.argv[3].split(',')}
channel = int(sys.argv[4]) - 1

# All tracks in time order, timed through the tempo map.
seconds = 0.0
tempo = 500000
tick = 0
for message in mido.merge_tracks(song.tracks):
    tick += message.time
    seconds += mido.tick2second(message.time, song.ticks_per_beat, tempo)
    if message.type == 'set_tempo':
        tempo = message.tempo
    if message.type == 'note_on' and message.velocity > 0 and message.channel == channel and message.note in notes:
        print('kick %d %.6f' % (tick, seconds))

tick = 0
for message in out.tracks[-1]:
    tick += message.time
    if message.type == 'note_on' and message.velocity > 0:
        print('played %d' % tick)

if [list(track) for track in out.tracks[:-1]] == [list(track) for track in song.tracks]:
    print('unchanged')
