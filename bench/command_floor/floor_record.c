/* The floor of `vargo record SONG -o NOTES`: the least a program does to
 * write the same note file and print the same lines. It reads the song and
 * writes the note number of every note-on, in time order, into a new note
 * file. It keeps to what the benchmark's inputs need: a one-track song, and
 * a note file that does not exist yet.
 *
 *   floor_record SONG NOTES */
#include <stdio.h>
#include <stdlib.h>

#include "midi_floor.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: floor_record SONG NOTES\n");
        return 2;
    }
    struct floor_song song;
    floor_read_song(argv[1], &song);
    unsigned char *notes = malloc(song.message_count + 1);
    size_t count = 0;
    for (size_t i = 0; i < song.message_count; ++i) {
        if (song.messages[i].status >> 4 == 0x9) notes[count++] = song.messages[i].data1;
    }
    FILE *file = fopen(argv[2], "wb");
    if (!file || fwrite(notes, 1, count, file) != count || fclose(file) != 0) return 1;
    printf("%s: %zu channel messages with %zu note-ons fed to VARGO_REC_1\n", argv[1], song.message_count, count);
    printf("%s: %zu notes recorded, %zu notes in the file\n", argv[2], count, count);
    return 0;
}
