/*
 * Declares the record subcommand, its options and their checks to CLI11, and ties it to runRecord.
 * Nothing is recorded while declaring: parsing the command line fills the RecordOptions, and the
 * callback then runs the command and stores its result in the caller's status.
 */
#include <iostream>
#include <memory>

#include "command_options.h"
#include "commands.h"
#include "file_name.h"
#include "module_search.h"
#include "number_ranges.h"

namespace vargo {
namespace {

const char* const recordFooter =
    "Every channel message of the MIDI file reaches the recorder as it stands, in time order,\n"
    "between blocks, with REC held high. So a note-on of velocity 0 is recorded as a note like\n"
    "any other, as the recorder records it. Many MIDI files and keyboards write note releases\n"
    "that way: --zero-velocity-as-note-off turns such note-ons into note-offs before they reach\n"
    "the recorder. Like the recorder itself, record appends to a note file that already exists, and\n"
    "says so before it records; --replace records into a new file that then replaces it, at once.\n"
    "--track and --channel feed only the messages of one track or one channel (or both), to take\n"
    "the melody without the drums; --list-tracks shows what each track holds.";

}  // namespace

// The callback keeps `status` by reference, so it must live until the command line has been
// parsed. It is left as it is when record is not the subcommand chosen.
void addRecordCommand(CLI::App& app, int& status) {
    // Shared because this function returns before the parsing: CLI11 writes into these fields
    // later, and the callback's copy of the pointer keeps them alive until then.
    const auto options = std::make_shared<RecordOptions>();
    CLI::App* record = app.add_subcommand(
        "record", "Record the note-ons of a MIDI file into a note file, through the recorder module.");
    record->add_option("song", options->song, "Standard MIDI File to record, or - for standard input")
        ->required()
        ->type_name("SONG.mid");
    // Not marked as required, since --list-tracks works without it; runRecord asks for it when it
    // is missing.
    record->add_option("-o,--output", options->output, "Note file to record into")->type_name("NOTES.vargo");
    // Only the range can be checked here; whether the song has such a track shows once runRecord
    // has read it.
    record->add_option("--track", options->track, "Record only this track, counted from 1 as --list-tracks lists")
        ->type_name("N")
        ->check(wholeNumberIn(1, 65535));
    record->add_option("--channel", options->channel, "Record only this channel, 1 to 16")
        ->type_name("C")
        ->check(midiChannel());
    record->add_flag("--list-tracks", options->listTracks,
                     "List the song's tracks with their names, channels, General MIDI programs, pitch ranges, note-ons "
                     "and drums, and record nothing");
    // Must be set before the option is declared, because capture_default_str takes the value held
    // at that moment for the help text.
    options->recorder = nameFromCodePage(defaultModuleFile("VARGO_REC_1"));
    record->add_option("--recorder", options->recorder, "Recorder module file")
        ->type_name("PATH")
        ->capture_default_str();
    record->add_flag("--replace", options->replace,
                     "Record into a new note file that replaces the one named, instead of after its notes");
    record->add_flag("--zero-velocity-as-note-off", options->zeroVelocityAsNoteOff,
                     "Turn note-ons of velocity 0 into note-offs before they reach the recorder");
    record->footer(recordFooter);
    record->callback([options, &status] { status = runRecord(*options, std::cout, std::cerr); });
}

}  // namespace vargo
