/*
 * Declares the play subcommand to CLI11 and ties it to runPlay. The options are bound to the
 * fields of one shared PlayOptions, which parsing fills; the callback then hands it to runPlay and
 * stores the answer in the caller's status. Checks made here need nothing but the text of the
 * command line. What depends on a file, such as a pin's range or a song's track numbers, waits
 * until runPlay has read the player module or the song.
 */
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>

#include "command_options.h"
#include "commands.h"
#include "file_name.h"
#include "module_search.h"
#include "number_ranges.h"

namespace vargo {
namespace {

// Adjacent literals join into one text, so each line but the last carries its own line break. The
// text restates numbers and rules that the code holds elsewhere, such as the default drum notes
// and the channel counting, so a change there has to be made here too.
const char* const playFooter =
    "PLAY is held high and KICK gets one pulse per beat, which covers the first sample of one\n"
    "block. Each kick makes the player send the next note; with --next-noteoff N (1 to 20) it\n"
    "also sends the note-off of the note sent N - 1 kicks earlier. Without --kicks and --loop\n"
    "the run ends when the sequence has played out. The MIDI file is a one-track file with every\n"
    "message the player sent at the time of its block, at 480 ticks per quarter note and the\n"
    "tempo of --bpm. The pin values are checked against the ranges the player declares.\n"
    "Channels count 1 to 16, in the options as in the listings; the channel pin takes one less, 0 to 15.\n"
    "With --kicks-from SONG.mid the kicks come from a real beat instead: one at every note-on of the\n"
    "drum notes --kick-note (35 and 36, General MIDI's bass drums, unless given) on --kick-channel\n"
    "(10, the drum channel), at the song's own times, for the length of the song or --kicks. A note-on\n"
    "of velocity 0 ends a note and is no kick. The player sees a kick only when KICK was low at the\n"
    "block start before it, so a kick within two blocks of the one before is merged into it. The MIDI\n"
    "file holds the song's own tracks unchanged and one more with what the player sent; --replace-track N\n"
    "puts the player's track in the place of track N, with that track's name, program and channel, and\n"
    "--drop-track N leaves track N out. With --kicks the file ends one beat after the last kick: every\n"
    "track is cut there (keeping its name, tempo changes and channel messages), its notes released.\n"
    "When the kicks stop, the player has not yet sent the note-offs still due: vargo ends those notes\n"
    "one beat after the last kick that played, so that no note drones on (--hold-last does not).\n"
    "The player's notes on a channel the song plays on too sound on the same instrument: vargo warns\n"
    "of it and names the free channels; --channel auto takes the lowest of them, channel 10 aside.\n"
    "No output is written over an input, nor over a file that another program (a recorder?) holds.";

}  // namespace

// The optional numbers are bound as they are: an option not given leaves
// its value empty, and the player's own default applies.
void addPlayCommand(CLI::App& app, int& status) {
    // Parsing happens after this function has returned, and the bindings below point into this
    // object. The lambdas given to the app hold shared copies of the pointer, which keep it alive
    // as long as the app. `status` is captured by reference, so the caller's variable must outlive
    // the parsing.
    const auto options = std::make_shared<PlayOptions>();
    CLI::App* play = app.add_subcommand(
        "play", "Play a note file through the player module into a MIDI file and list what it sent.");
    play->add_option("notes", options->noteFile, "Note file to play")->required()->type_name("NOTES.vargo");
    play->add_option("-o,--output", options->output, "MIDI file to write")->required()->type_name("OUT.mid");
    // Set before the option is added, because capture_default_str takes the value of that moment
    // for the help text.
    options->player = nameFromCodePage(defaultModuleFile("VARGO_PLAY_KICK_ab"));
    play->add_option("--player", options->player, "Player module file")->type_name("PATH")->capture_default_str();
    // The tempo written to the file is 60e6 / beatsPerMinute, so 120 becomes 500000 microseconds
    // per quarter note and zero would have no tempo.
    CLI::Option* bpm = play->add_option("--bpm", options->beatsPerMinute, "Kicks per minute")
                           ->check(numberAbove(0, 100000))
                           ->capture_default_str();
    // A song brings its own kick times, so giving --bpm as well is a parse error. The pointer is
    // kept because the song options below name it in needs(), which refuses them when there is no
    // song to apply them to.
    CLI::Option* kicksFrom =
        play->add_option("--kicks-from", options->kicksFrom, "Kick at the drum note-ons of this MIDI file")
            ->type_name("SONG.mid")
            ->excludes(bpm);
    play->add_option("--kick-note", options->kickNotes,
                     "A drum note that kicks, 0 to 127; repeat for more (default 35 and 36)")
        ->type_name("N")
        ->check(wholeNumberIn(0, 127))
        ->needs(kicksFrom);
    play->add_option("--kick-channel", options->kickChannel, "The channel of the drum notes, 1 to 16 (default 10)")
        ->type_name("C")
        ->check(midiChannel())
        ->needs(kicksFrom);
    // No upper bound is checked here, since the number of tracks is known only once the song has
    // been read.
    play->add_option("--replace-track", options->replaceTrack,
                     "The player's track takes the place of this track of the song, counted from 1, with its "
                     "name, program and (without --channel) channel")
        ->type_name("N")
        ->needs(kicksFrom);
    play->add_option("--drop-track", options->dropTracks,
                     "Leave this track of the song out of the file, counted from 1; repeat for more")
        ->type_name("N")
        ->needs(kicksFrom);
    // At least one kick, because play() looks up the start of kick kicksSent - 1 to place the end
    // of a song cut at this count.
    play->add_option("--kicks", options->kicks, "Number of kicks to send; the file then ends one beat after the last")
        ->type_name("N")
        ->check(wholeNumberIn(1, std::numeric_limits<int32_t>::max()));
    // A function rather than a plain binding, as the value is either a number or a word. A
    // ValidationError thrown inside is reported by CLI11 like any other bad argument.
    play->add_option_function<std::string>(
           "--channel",
           [options](const std::string& text) {
               // The channel stays empty here; chooseChannel fills it in once the song's channels
               // are known.
               if (text == "auto") {
                   options->autoChannel = true;
                   return;
               }
               // stoi stops at the first character that is no digit, so `used` tells whether the
               // whole text was a number: "12x" gives 12 with 2 of 3 characters read and is
               // refused. Text without a number, or one too large for an int, throws and ends up
               // as used 0.
               size_t used = 0;
               int value = 0;
               try {
                   value = std::stoi(text, &used);
               } catch (const std::exception&) {
                   used = 0;
               }
               if (used == 0 || used != text.size()) {
                   throw CLI::ValidationError("--channel", text + " is neither a MIDI channel, 1 to 16, nor auto");
               }
               const std::string problem = midiChannelProblem(value);
               if (!problem.empty()) {
                   throw CLI::ValidationError("--channel", problem);
               }
               // From the channel as people count it to the pin's value: 10 is stored as 9.
               // checkedPinValues adds the 1 back in its messages.
               options->channel = value - 1;
           },
           "The MIDI channel, 1 to 16 (default 1; the channel pin takes one less), or auto: the lowest channel the "
           "--kicks-from song leaves free")
        ->type_name("C");
    // This and the step and note-off pins have no range check here: checkedPinValues compares them
    // with the range the loaded player declares.
    play->add_option("--velocity", options->velocity, "The velocity pin, 0 to 127 (default 55)")->type_name("V");
    // Steps count from 0. In a file of 8 notes, 2 with --step-to 5 plays notes 0 to 5, then goes
    // back to 2 at kick 6 and every 4 kicks after that, kicks also counted from 0.
    play->add_option("--step-from", options->stepFrom, "The step_from pin: where a loop starts again")
        ->type_name("A");
    play->add_option("--step-to", options->stepTo, "The step_to pin: the last note of a loop, 0 for the end")
        ->type_name("B");
    // Unlike the optional pins, loopit is set on every run, to 0 without this flag. CLI11's
    // needs() demands each option it names, so it cannot state this either-or.
    play->add_flag("--loop", options->loop, "Turn the loopit pin on (needs --kicks or --kicks-from)");
    play->add_option("--next-noteoff", options->nextNoteOff,
                     "The next noteoff pin: each kick also ends the note sent N - 1 kicks earlier; 0 sends "
                     "no note-offs")
        ->type_name("N");
    play->add_flag("--hold-last", options->holdLast,
                   "Leave the notes still sounding at the end as the player leaves them, instead of ending them one "
                   "beat after the last kick");
    play->add_option("--picture", options->picture,
                     "Draw a piano roll of what the player sent, with the kicks and the loop, into this SVG file, or "
                     "PNG file for a name ending in .png")
        ->type_name("ROLL.svg");
    play->add_option("--sample-rate", options->sampleRate, "Samples per second")
        ->check(numberAbove(0, 1000000))
        ->capture_default_str();
    // Kicks fall on block starts, so the block length is also their time grid: 480 samples at
    // 48000 Hz make steps of 10 ms.
    play->add_option("--block", options->blockLength, "Samples per block")
        ->check(wholeNumberIn(1, 65536))
        ->capture_default_str();
    play->footer(playFooter);
    // Runs once the command line is parsed, and only when play was the subcommand given. An
    // exception from runPlay passes through CLI11 to whoever called the parser.
    play->callback([options, &status] { status = runPlay(*options, std::cout, std::cerr); });
}

}  // namespace vargo
