#include "commands.h"
#include "file_bytes.h"
#include "note_names.h"
#include "text_table.h"

namespace vargo {

int runNotes(const NotesOptions& options, std::ostream& out, std::ostream& err) {
    const std::string notes = readWholeFile(options.noteFile);
    out << options.noteFile << ": " << notes.size() << (notes.size() == 1 ? " note" : " notes")
        << "; names in " << octaveConvention << '\n';
    TextTable table({"index", "note", "name"});
    for (size_t i = 0; i < notes.size(); ++i) {
        const int byte = static_cast<unsigned char>(notes[i]);
        table.addRow({std::to_string(i), std::to_string(byte), noteName(byte)});
    }
    if (!table.empty()) {
        table.print(out, "  ");
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        const int byte = static_cast<unsigned char>(notes[i]);
        if (byte >= 128) {
            err << "warning: " << options.noteFile << ": byte " << i << " is " << byte
                << ", not a note number (0 to 127); the player reads it as " << byte - 256 << '\n';
        }
    }
    return 0;
}

}  // namespace vargo
