/*
 * Reads the whole file first, then parses it; a parse failure becomes a ToolError carrying the
 * parser's own text.
 */
#include "song_file.h"

#include "file_bytes.h"
#include "tool_error.h"

namespace vargo {

smf::Song readSongFile(const std::string& path) {
    const std::string bytes = readInput(path);
    smf::Song song;
    std::string error;
    if (!smf::readSong(bytes, song, error)) {
        throw ToolError(path, error);
    }
    return song;
}

}  // namespace vargo
