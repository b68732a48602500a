/* The least a program needs to read a one-track Standard MIDI File: the
 * channel messages with their ticks and the tempo changes, running status,
 * meta and system-exclusive events skipped by their lengths. Shared by the
 * two floor programs of the command benchmark; exits on a file it cannot
 * read, since the benchmark writes its inputs itself. */
#ifndef MIDI_FLOOR_H
#define MIDI_FLOOR_H

#include <stddef.h>
#include <stdint.h>

struct floor_message {
    uint64_t tick;
    uint8_t status, data1, data2;
};

struct floor_tempo {
    uint64_t tick;
    uint32_t microseconds_per_quarter;
};

struct floor_song {
    unsigned char *bytes; /* the whole file */
    size_t size;
    size_t track_begin, track_end; /* the one track chunk, header included */
    uint16_t division;
    uint64_t end_tick;
    struct floor_message *messages;
    size_t message_count;
    struct floor_tempo *tempos;
    size_t tempo_count;
};

void floor_read_song(const char *path, struct floor_song *song);

/* Seconds at a tick, and the tick nearest to a time, through the tempo map,
 * computed as the command-line host computes them. */
struct floor_tempo_map {
    size_t count;
    uint64_t *ticks;
    double *units, *units_per_tick;
    double units_per_second;
};

void floor_tempo_map(const struct floor_song *song, struct floor_tempo_map *map);
double floor_seconds_at(const struct floor_tempo_map *map, uint64_t tick);
uint64_t floor_tick_at(const struct floor_tempo_map *map, double seconds);

#endif
