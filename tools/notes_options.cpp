/*
 * Registers the `notes` subcommand, whose parsed options go to runNotes and whose result goes to
 * `status`.
 */
#include <iostream>
#include <memory>
#include <string>

#include "command_options.h"
#include "commands.h"
#include "note_names.h"

namespace vargo {

void addNotesCommand(CLI::App& app, int& status) {
    // Shared with the callback, which runs after this function has returned. `status` is held by
    // reference instead, so the caller must keep it alive until parsing is done.
    const auto options = std::make_shared<NotesOptions>();
    CLI::App* notes = app.add_subcommand("notes", "List the notes of a note file by number and name.");
    notes->add_option("notes", options->noteFile, "Note file, or - for standard input")
        ->required()
        ->type_name("NOTES.vargo");
    notes->add_option("--picture", options->picture, "Draw the notes by index as a piano roll into this SVG file, or PNG file for a name ending in .png")
        ->type_name("NOTES.svg");
    notes->footer(std::string("Names are in ") + octaveConvention +
                  ". Bytes of 128 or more are no note numbers and are warned about.");
    notes->callback([options, &status] { status = runNotes(*options, std::cout, std::cerr); });
}

}  // namespace vargo
