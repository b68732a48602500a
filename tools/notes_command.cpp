/*
 * Lists a note file byte by byte as index, number and name, and on request also draws it as a
 * piano roll. The picture is prepared before the notes are read and committed before the listing
 * begins, so a step that throws up to there leaves nothing on `out`. Odd content, such as too few
 * notes or bytes of 128 or more, only adds warnings on `err`; the result is still 0.
 */
#include "commands.h"
#include "distinct_files.h"
#include "file_bytes.h"
#include "note_file_kind.h"
#include "note_names.h"
#include "piano_roll.h"
#include "picture_format.h"
#include "text_table.h"

namespace vargo {
namespace {

// Note i of the file as a bar from index i to i + 1; bytes of 128 or more
// are no notes and leave a gap.
PianoRoll rollOf(const std::string& noteFile, const std::string& notes) {
    PianoRoll roll;
    roll.title = noteFile + ": " + std::to_string(notes.size()) + (notes.size() == 1 ? " note" : " notes") +
                 " by index, as the player steps through them";
    roll.notes.push_back(std::string("names in ") + octaveConvention);
    roll.inSeconds = false;
    // Counts every byte, also those that get no bar, so that an index on the axis is the byte's
    // position in the file.
    roll.length = static_cast<double>(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        // Without the cast, a byte of 128 or more would be negative where char is signed and would
        // pass the test below as a note.
        const int byte = static_cast<unsigned char>(notes[i]);
        if (byte < 128) {
            roll.bars.push_back(RollBar{static_cast<double>(i), static_cast<double>(i + 1), byte, false});
        }
    }
    return roll;
}

}  // namespace

int runNotes(const NotesOptions& options, std::ostream& out, std::ostream& err) {
    std::optional<PendingOutput> picture;
    if (!options.picture.empty()) {
        refuseOutputsThatAreInputs({{"the note file", options.noteFile}}, {{"the picture", options.picture}});
        checkPictureFormat(options.picture);
        picture.emplace(options.picture);
    }
    const std::string notes = readInput(options.noteFile);
    refuseMidiFileAsNotes(options.noteFile, notes);
    bool summary = false;
    if (picture) {
        const PianoRoll roll = rollOf(options.noteFile, notes);
        // Kept for the message after the listing, as the roll itself ends with this block.
        summary = drawnAsSummary(roll);
        picture->write(pictureBytes(pianoRollSvg(roll), options.picture));
        picture->commit();
    }
    out << options.noteFile << ": " << notes.size() << (notes.size() == 1 ? " note" : " notes")
        << "; names in " << octaveConvention << '\n';
    TextTable table({"index", "note", "name"});
    for (size_t i = 0; i < notes.size(); ++i) {
        const int byte = static_cast<unsigned char>(notes[i]);
        // Bytes of 128 or more are listed too, with the name "-", so that the rows keep the file's
        // indices.
        table.addRow({std::to_string(i), std::to_string(byte), noteName(byte)});
    }
    if (!table.empty()) {
        table.print(out, "  ");
    }
    if (picture) {
        out << options.picture << ": a piano roll of the notes by index"
            << (summary ? ", drawn as a summary: too many to draw note by note in a picture that opens anywhere" : "")
            << '\n';
    }
    if (notes.size() < 2) {
        err << "warning: " << options.noteFile << ": a note file of " << notes.size()
            << (notes.size() == 1 ? " note" : " notes")
            << " never plays: the player plays only sequences of two notes or more\n";
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        const int byte = static_cast<unsigned char>(notes[i]);
        if (byte >= 128) {
            // The value as a signed byte: 200 is shown as 200 - 256 = -56.
            err << "warning: " << options.noteFile << ": byte " << i << " is " << byte
                << ", not a note number (0 to 127); the player reads it as " << byte - 256 << '\n';
        }
    }
    return 0;
}

}  // namespace vargo
