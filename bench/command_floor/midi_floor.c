/*
 * Loads a one-track MIDI file whole and converts between its ticks and seconds. floor_read_song
 * comes first: it fills the message and tempo arrays, floor_tempo_map turns the tempos into
 * segments of constant speed, and the two conversions search those segments from the last one
 * back. What is allocated here stays with the caller's structs.
 */
#include "midi_floor.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static void fail(const char *path, const char *why) {
    fprintf(stderr, "%s: %s\n", path, why);
    exit(1);
}

static uint32_t big_endian(const unsigned char *at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | at[i];
    return value;
}

/* Seven bits a byte, high group first, with the top bit set on all but the last byte: 0x83 0x60
   gives 3 * 128 + 96 = 480. Leaves `at` just past the number. */
static uint64_t variable_length(const unsigned char *bytes, size_t *at) {
    uint64_t value = 0;
    unsigned char byte;
    do {
        byte = bytes[(*at)++];
        value = value << 7 | (byte & 0x7F);
    } while (byte & 0x80);
    return value;
}

void floor_read_song(const char *path, struct floor_song *song) {
    FILE *file = fopen(path, "rb");
    if (!file) fail(path, "cannot open");
    fseek(file, 0, SEEK_END);
    song->size = (size_t)ftell(file);
    fseek(file, 0, SEEK_SET);
    song->bytes = malloc(song->size);
    if (fread(song->bytes, 1, song->size, file) != song->size) fail(path, "cannot read");
    fclose(file);
    const unsigned char *bytes = song->bytes;
    if (song->size < 22 || big_endian(bytes + 10, 2) != 1) fail(path, "not a one-track MIDI file");
    song->division = (uint16_t)big_endian(bytes + 12, 2);
    song->track_begin = 14;
    size_t at = 22, end = at + big_endian(bytes + 18, 4);
    song->track_end = end;
    /* At most one message in three bytes. */
    song->messages = malloc(sizeof *song->messages * (song->size / 3 + 1));
    song->tempos = malloc(sizeof *song->tempos * (song->size / 6 + 1));
    song->message_count = song->tempo_count = 0;
    uint64_t tick = 0;
    uint8_t running = 0;
    while (at < end) {
        tick += variable_length(bytes, &at);
        uint8_t status = bytes[at];
        if (status == 0xFF) {
            uint8_t type = bytes[at + 1];
            at += 2;
            uint64_t length = variable_length(bytes, &at);
            if (type == 0x51 && length == 3) {
                song->tempos[song->tempo_count++] = (struct floor_tempo){tick, big_endian(bytes + at, 3)};
            }
            at += length;
            if (type == 0x2F) break;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            ++at;
            at += variable_length(bytes, &at);
            continue;
        }
        /* A byte below 0x80 is already the first data byte: `at` stays on it and the last channel
           status applies again. */
        if (status & 0x80) {
            running = status;
            ++at;
        }
        struct floor_message *message = &song->messages[song->message_count++];
        message->tick = tick;
        message->status = running;
        message->data1 = bytes[at++];
        int kind = running >> 4;
        message->data2 = kind == 0xC || kind == 0xD ? 0 : bytes[at++];
    }
    /* Includes the delta time of the end-of-track event, so the song can end later than its last
       message. */
    song->end_tick = tick;
}

/* Positions are held in ticks times microseconds per quarter note, which leaves the division to
   the end. At 480 ticks per quarter note, 960 ticks at the starting 500000 make 480000000 units,
   and units_per_second is 480000000 too: one second. */
void floor_tempo_map(const struct floor_song *song, struct floor_tempo_map *map) {
    map->ticks = malloc(sizeof *map->ticks * (song->tempo_count + 1));
    map->units = malloc(sizeof *map->units * (song->tempo_count + 1));
    map->units_per_tick = malloc(sizeof *map->units_per_tick * (song->tempo_count + 1));
    map->units_per_second = 1e6 * song->division;
    map->count = 1;
    map->ticks[0] = 0;
    map->units[0] = 0.0;
    map->units_per_tick[0] = 500000.0;
    for (size_t i = 0; i < song->tempo_count; ++i) {
        size_t last = map->count - 1;
        double units = map->units[last] + (double)(song->tempos[i].tick - map->ticks[last]) * map->units_per_tick[last];
        /* A tempo at the very tick where the last segment starts replaces that segment's speed, as
           one at tick 0 does with the starting 500000, so the segments' ticks strictly increase. */
        size_t next = song->tempos[i].tick == map->ticks[last] ? last : map->count++;
        map->ticks[next] = song->tempos[i].tick;
        map->units[next] = units;
        map->units_per_tick[next] = song->tempos[i].microseconds_per_quarter;
    }
}

double floor_seconds_at(const struct floor_tempo_map *map, uint64_t tick) {
    size_t segment = map->count - 1;
    while (segment > 0 && map->ticks[segment] > tick) --segment;
    return (map->units[segment] + (double)(tick - map->ticks[segment]) * map->units_per_tick[segment]) /
           map->units_per_second;
}

uint64_t floor_tick_at(const struct floor_tempo_map *map, double seconds) {
    double units = seconds * map->units_per_second;
    size_t segment = map->count - 1;
    while (segment > 0 && map->units[segment] > units) --segment;
    /* A tempo of zero gives its segment no duration; the segment's first tick is answered instead
       of dividing by zero. */
    if (map->units_per_tick[segment] == 0.0) return map->ticks[segment];
    double ticks = (units - map->units[segment]) / map->units_per_tick[segment];
    return map->ticks[segment] + (uint64_t)llround(ticks > 0.0 ? ticks : 0.0);
}
