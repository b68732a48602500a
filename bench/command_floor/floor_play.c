/* The floor of `vargo play NOTES --kicks-from BEAT -o OUT --next-noteoff 2`:
 * the least a program does to write the same listing and MIDI file. It
 * reads the note file and the beat, finds the kicks (note-ons of notes 35
 * and 36 on channel 10, each starting at its sample at 44100 Hz, merged as
 * the player merges kicks within two blocks of 64 samples), sends the next
 * note at each kick's block with the note-off of the one before, ends the
 * last note one beat after the last message, and prints and writes what was
 * sent. It keeps to what the benchmark's inputs need: a one-track beat,
 * exactly as many kicks as notes, and no note repeated at once.
 *
 *   floor_play NOTES BEAT OUT */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "midi_floor.h"

enum { block = 64, channel = 0, velocity = 55 };
static const double sample_rate = 44100.0;

struct sent {
    int32_t time;
    uint8_t status, note;
    uint64_t tick;
};

static int digits(uint64_t value) {
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

static const char *const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

static int note_name(char *text, int note) { return sprintf(text, "%s%d", names[note % 12], note / 12 - 1); }

static void put_varlen(unsigned char **out, uint64_t value) {
    unsigned char groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (count > 1) *(*out)++ = groups[--count] | 0x80;
    *(*out)++ = groups[0];
}

static void put_big_endian(unsigned char *at, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) at[i] = value & 0xFF;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: floor_play NOTES BEAT OUT\n");
        return 2;
    }
    FILE *file = fopen(argv[1], "rb");
    if (!file) return 1;
    fseek(file, 0, SEEK_END);
    size_t note_count = (size_t)ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char *notes = malloc(note_count);
    if (fread(notes, 1, note_count, file) != note_count) return 1;
    fclose(file);

    struct floor_song song;
    floor_read_song(argv[2], &song);
    struct floor_tempo_map map;
    floor_tempo_map(&song, &map);

    /* Each kick at the block start its pulse covers; the player sends there. */
    size_t sent_count = 0, kicks = 0;
    struct sent *sent = malloc(sizeof *sent * (2 * note_count + 1));
    int64_t last_pulse = -1;
    for (size_t i = 0; i < song.message_count && kicks < note_count; ++i) {
        const struct floor_message *m = &song.messages[i];
        if (m->status != (0x90 | 9) || m->data2 == 0 || (m->data1 != 35 && m->data1 != 36)) continue;
        int64_t start = (int64_t)round(floor_seconds_at(&map, m->tick) * sample_rate);
        int64_t pulse = (start + block - 1) / block * block;
        if (last_pulse >= 0 && pulse < last_pulse + 2 * block) continue;
        last_pulse = pulse;
        sent[sent_count++] = (struct sent){(int32_t)pulse, 0x90 | channel, notes[kicks], 0};
        if (kicks > 0) sent[sent_count++] = (struct sent){(int32_t)pulse, 0x80 | channel, notes[kicks - 1], 0};
        ++kicks;
    }
    /* The last note ends one beat after the last message. */
    int32_t last_time = sent[sent_count - 1].time;
    uint64_t last_tick = floor_tick_at(&map, last_time / sample_rate);
    int64_t closing = (int64_t)round(floor_seconds_at(&map, last_tick + song.division) * sample_rate);
    if (closing < last_time) closing = last_time;
    sent[sent_count++] = (struct sent){(int32_t)closing, 0x80 | channel, notes[kicks - 1], 0};
    int64_t end = last_pulse + block;
    int64_t song_end = (int64_t)round(floor_seconds_at(&map, song.end_tick) * sample_rate);
    if (song_end > end) end = song_end;
    if (closing > end) end = closing;

    int time_width = 8, tick_width = 4;
    for (size_t i = 0; i < sent_count; ++i) {
        sent[i].tick = floor_tick_at(&map, sent[i].time / sample_rate);
        if (digits(sent[i].tick) > tick_width) tick_width = digits(sent[i].tick);
    }
    char text[64];
    int width = sprintf(text, "%.3f", sent[sent_count - 1].time / sample_rate);
    if (width > time_width) time_width = width;

    printf("%s: %zu notes played by VARGO_PLAY_KICK_from_to, stepped by notes 35 and 36 on channel 10 in %s, "
           "44100 Hz, blocks of 64 samples\n", argv[1], note_count, argv[2]);
    printf("  %-*s  %-*s  kind      channel  name  note  velocity\n", time_width, "time (s)", tick_width, "tick");
    memset(text, '-', sizeof text);
    printf("  %.*s  %.*s  --------  -------  ----  ----  --------\n", time_width, text, tick_width, text);
    for (size_t i = 0; i < sent_count; ++i) {
        char name[8];
        note_name(name, sent[i].note);
        printf("  %-*.3f  %-*llu  %-8s  %-7d  %-4s  %-4d  %d\n", time_width, sent[i].time / sample_rate, tick_width,
               (unsigned long long)sent[i].tick, sent[i].status >= 0x90 ? "note-on" : "note-off", channel + 1, name,
               sent[i].note, velocity);
    }

    /* The song's track as it stands, then the player's. */
    const char *name = "VARGO_PLAY_KICK_from_to";
    size_t track_size = song.track_end - song.track_begin;
    unsigned char *out = malloc(14 + track_size + 8 + 4 + strlen(name) + sent_count * 8 + 8);
    memcpy(out, "MThd\0\0\0\6\0\1\0\2", 12);
    put_big_endian(out + 12, song.division, 2);
    memcpy(out + 14, song.bytes + song.track_begin, track_size);
    unsigned char *chunk = out + 14 + track_size, *at = chunk + 8;
    memcpy(chunk, "MTrk", 4);
    put_varlen(&at, 0);
    *at++ = 0xFF;
    *at++ = 0x03;
    put_varlen(&at, strlen(name));
    memcpy(at, name, strlen(name));
    at += strlen(name);
    uint64_t tick = 0;
    for (size_t i = 0; i < sent_count; ++i) {
        put_varlen(&at, sent[i].tick - tick);
        tick = sent[i].tick;
        *at++ = sent[i].status;
        *at++ = sent[i].note;
        *at++ = velocity;
    }
    uint64_t end_tick = floor_tick_at(&map, end / sample_rate);
    put_varlen(&at, end_tick > tick ? end_tick - tick : 0);
    memcpy(at, "\xFF\x2F\0", 3);
    at += 3;
    put_big_endian(chunk + 4, (uint32_t)(at - chunk - 8), 4);
    file = fopen(argv[3], "wb");
    if (!file || fwrite(out, 1, (size_t)(at - out), file) != (size_t)(at - out) || fclose(file) != 0) return 1;

    printf("%s: 1 track of %s and one more of %zu messages from %zu kicks, %u ticks per quarter note\n", argv[3],
           argv[2], sent_count, kicks, song.division);
    printf("vargo ended 1 note still sounding at %.3f s, one beat after the last kick that played (--hold-last "
           "leaves it sounding, as the player does)\n", closing / sample_rate);
    return 0;
}
