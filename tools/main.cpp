// vargo: the command-line host. Loads module files of this interface and
// drives them as the host does, to record, play, inspect and check them.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <iostream>
#include <limits>

#include "check.h"
#include "child_process.h"
#include "command_line.h"
#include "commands.h"
#include "note_names.h"
#include "program_folder.h"
#include "tool_error.h"

namespace {

using namespace vargo;

const char* const recordFooter =
    "Every channel message of the MIDI file reaches the recorder as it stands, in time order,\n"
    "between blocks, with REC held high. So a note-on of velocity 0 is recorded as a note like\n"
    "any other, as the recorder records it. Many MIDI files and keyboards write note releases\n"
    "that way: --zero-velocity-as-note-off turns such note-ons into note-offs before they reach\n"
    "the recorder. Like the recorder itself, record appends to a note file that already exists.";

const char* const playFooter =
    "PLAY is held high and KICK gets one pulse per beat, which covers the first sample of one\n"
    "block. Each kick makes the player send the next note; with --next-noteoff N (1 to 20) it\n"
    "also sends the note-off of the note sent N - 1 kicks earlier. Without --kicks and --loop\n"
    "the run ends when the sequence has played out. The MIDI file is a one-track file with every\n"
    "message the player sent at the time of its block, at 480 ticks per quarter note and the\n"
    "tempo of --bpm. The pin values are checked against the ranges the player declares.\n"
    "Channels are listed 1 to 16; the channel pin counts 0 to 15.\n"
    "With --kicks-from SONG.mid the kicks come from a real beat instead: one at every note-on of the\n"
    "drum notes --kick-note (35 and 36, General MIDI's bass drums, unless given) on --kick-channel\n"
    "(10, the drum channel), at the song's own times, for the length of the song or --kicks. A note-on\n"
    "of velocity 0 ends a note and is no kick. The player sees a kick only when KICK was low at the\n"
    "block start before it, so a kick within two blocks of the one before is merged into it. The MIDI\n"
    "file holds the song's own tracks unchanged and one more with what the player sent.\n"
    "No output is written over an input, nor over a file that another program (a recorder?) holds.";

void addInfo(CLI::App& app, InfoOptions& options, int& status) {
    CLI::App* info = app.add_subcommand(
        "info", "Show each module's name, identifier, interface version, about text and pin table.");
    info->add_option("modules", options.modules, "Module files")->required()->type_name("MODULE");
    info->callback([&options, &status] { status = runInfo(options, std::cout); });
}

void addRecord(CLI::App& app, RecordOptions& options, int& status) {
    CLI::App* record = app.add_subcommand(
        "record", "Record the note-ons of a MIDI file into a note file, through the recorder module.");
    record->add_option("song", options.song, "Standard MIDI File to record")->required()->type_name("SONG.mid");
    record->add_option("-o,--output", options.output, "Note file to record into")
        ->required()
        ->type_name("NOTES.vargo");
    options.recorder = host::moduleFileBesideProgram("VARGO_REC_1");
    record->add_option("--recorder", options.recorder, "Recorder module file")
        ->type_name("PATH")
        ->capture_default_str();
    record->add_flag("--zero-velocity-as-note-off", options.zeroVelocityAsNoteOff,
                     "Turn note-ons of velocity 0 into note-offs before they reach the recorder");
    record->footer(recordFooter);
    record->callback([&options, &status] { status = runRecord(options, std::cout, std::cerr); });
}

struct PlayNumbers {
    int64_t kicks = 0;
    int channel = 0;
    int velocity = 0;
    int stepFrom = 0;
    int stepTo = 0;
    int nextNoteOff = 0;
    int kickChannel = 0;
};

void addPlay(CLI::App& app, PlayOptions& options, PlayNumbers& numbers, int& status) {
    CLI::App* play = app.add_subcommand(
        "play", "Play a note file through the player module into a MIDI file and list what it sent.");
    play->add_option("notes", options.noteFile, "Note file to play")->required()->type_name("NOTES.vargo");
    play->add_option("-o,--output", options.output, "MIDI file to write")->required()->type_name("OUT.mid");
    options.player = host::moduleFileBesideProgram("VARGO_PLAY_KICK_ab");
    play->add_option("--player", options.player, "Player module file")->type_name("PATH")->capture_default_str();
    CLI::Option* bpm = play->add_option("--bpm", options.beatsPerMinute, "Kicks per minute")
                           ->check(CLI::PositiveNumber)
                           ->capture_default_str();
    CLI::Option* kicksFrom =
        play->add_option("--kicks-from", options.kicksFrom, "Kick at the drum note-ons of this MIDI file")
            ->type_name("SONG.mid")
            ->excludes(bpm);
    play->add_option("--kick-note", options.kickNotes,
                     "A drum note that kicks, 0 to 127; repeat for more (default 35 and 36)")
        ->type_name("N")
        ->check(CLI::Range(0, 127))
        ->needs(kicksFrom);
    CLI::Option* kickChannel =
        play->add_option("--kick-channel", numbers.kickChannel, "The channel of the drum notes, 1 to 16 (default 10)")
            ->type_name("C")
            ->check(CLI::Range(1, 16))
            ->needs(kicksFrom);
    CLI::Option* kicks = play->add_option("--kicks", numbers.kicks, "Number of kicks to send")
                             ->type_name("N")
                             ->check(CLI::PositiveNumber);
    CLI::Option* channel = play->add_option("--channel", numbers.channel, "The channel pin, 0 to 15 (default 0)")
                               ->type_name("C");
    CLI::Option* velocity =
        play->add_option("--velocity", numbers.velocity, "The velocity pin, 0 to 127 (default 55)")
            ->type_name("V");
    CLI::Option* stepFrom =
        play->add_option("--step-from", numbers.stepFrom, "The step_from pin: where a loop starts again")
            ->type_name("A");
    CLI::Option* stepTo =
        play->add_option("--step-to", numbers.stepTo, "The step_to pin: the last note of a loop, 0 for the end")
            ->type_name("B");
    play->add_flag("--loop", options.loop, "Turn the loopit pin on (needs --kicks or --kicks-from)");
    CLI::Option* nextNoteOff =
        play->add_option("--next-noteoff", numbers.nextNoteOff,
                         "The next noteoff pin: each kick also ends the note sent N - 1 kicks earlier; 0 sends "
                         "no note-offs")
            ->type_name("N");
    play->add_option("--picture", options.picture,
                     "Draw a piano roll of what the player sent into this SVG file, with the kicks and the loop")
        ->type_name("ROLL.svg");
    play->add_option("--sample-rate", options.sampleRate, "Samples per second")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    play->add_option("--block", options.blockLength, "Samples per block")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    play->footer(playFooter);
    play->callback([&options, &numbers, &status, kicks, channel, velocity, stepFrom, stepTo, nextNoteOff,
                    kickChannel] {
        const auto given = [](CLI::Option* option, int value) {
            return option->count() > 0 ? std::optional<int>(value) : std::nullopt;
        };
        options.kicks = kicks->count() > 0 ? std::optional<int64_t>(numbers.kicks) : std::nullopt;
        options.channel = given(channel, numbers.channel);
        options.velocity = given(velocity, numbers.velocity);
        options.stepFrom = given(stepFrom, numbers.stepFrom);
        options.stepTo = given(stepTo, numbers.stepTo);
        options.nextNoteOff = given(nextNoteOff, numbers.nextNoteOff);
        options.kickChannel = given(kickChannel, numbers.kickChannel);
        status = runPlay(options, std::cout);
    });
}

void addNotes(CLI::App& app, NotesOptions& options, int& status) {
    CLI::App* notes = app.add_subcommand("notes", "List the notes of a note file by number and name.");
    notes->add_option("notes", options.noteFile, "Note file")->required()->type_name("NOTES.vargo");
    notes->add_option("--picture", options.picture, "Draw the notes by index as a piano roll into this SVG file")
        ->type_name("NOTES.svg");
    notes->footer(std::string("Names are in ") + octaveConvention +
                  ". Bytes of 128 or more are no note numbers and are warned about.");
    notes->callback([&options, &status] { status = runNotes(options, std::cout, std::cerr); });
}

void addCheck(CLI::App& app, CheckOptions& options, uint32_t& seed, double& timeout, bool& list, int& status) {
    CLI::App* check = app.add_subcommand("check", "Validate module files of this interface.");
    check->add_option("modules", options.modules, "Module files")->type_name("MODULE");
    check->add_option("--seconds", options.seconds, "How long to drive random sequences, per module")
        ->type_name("S")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    CLI::Option* seedOption =
        check->add_option("--seed", seed, "Seed of the random sequences, to repeat a run (default: a new one)")
            ->type_name("N");
    CLI::Option* timeoutOption =
        check->add_option("--timeout", timeout, "Seconds a check may run before it counts as hung (default: 10 + S)")
            ->type_name("T")
            ->check(CLI::PositiveNumber);
    const CLI::Validator knownCheck(
        [](std::string& name) {
            for (const validator::CheckDefinition& known : validator::allChecks()) {
                if (name == known.name) {
                    return std::string();
                }
            }
            return "no check is named " + name + " (vargo check --list names them)";
        },
        "CHECK");
    check->add_option("--only", options.only, "Run only these checks, and the checks they need")
        ->type_name("NAME")
        ->check(knownCheck);
    check->add_option("--json", options.json, "Also write the report as JSON into this file")->type_name("FILE");
    check->add_flag("--reproduce", options.reproduce,
                    "Run only the checks --only names, in this process and unwatched, to step into a failure with a "
                    "debugger");
    check->add_flag("--list", list, "List the checks, one line each, and run none");
    check->footer(
        "Each check runs in a process of its own: a module that crashes or hangs there is reported with\n"
        "the signal or exception, the check, the last thing the host did (round, step, call) and the seed,\n"
        "and the later checks still run; those that need a check that did not pass are skipped. Statuses\n"
        "are pass, warn, fail, crash, hang and skip. Exit status: 0 when nothing failed (warnings allowed),\n"
        "1 when a check failed, 3 when a module crashed or hung the host. Files the module is told to open\n"
        "are made in a temporary folder, which is removed afterwards.");
    check->callback([&options, &seed, &timeout, &list, &status, seedOption, timeoutOption] {
        if (list) {
            status = listChecks(std::cout);
            return;
        }
        if (options.modules.empty()) {
            throw CLI::RequiredError("MODULE");
        }
        options.seed = seedOption->count() > 0 ? std::optional<uint32_t>(seed) : std::nullopt;
        options.timeout = timeoutOption->count() > 0 ? std::optional<double>(timeout) : std::nullopt;
        status = runCheck(options, std::cout, std::cerr);
    });
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // vargo check starts each check as vargo itself, with an internal argument.
    if (argc == 3 && std::string(argv[1]) == validator::childArgument) {
        return validator::runChildProcess(argv[2]);
    }
#endif
    const std::optional<CommandLine> commandLine = readCommandLine(argc, argv, std::cerr);
    if (!commandLine) {
        return 1;
    }
    const ConsoleCodePage consoleCodePage;
    CLI::App app("vargo: the command-line host for module files of this interface. It drives the recorder and\n"
                 "player modules exactly as a host does: record a melody from a MIDI file into a note file,\n"
                 "play a note file into a MIDI file, list a note file, show or check a module file.",
                 "vargo");
    app.require_subcommand(1);
    app.footer("Run vargo COMMAND --help for the options of a command.");
    InfoOptions info;
    RecordOptions record;
    PlayOptions play;
    PlayNumbers playNumbers;
    NotesOptions notes;
    CheckOptions check;
    uint32_t seed = 0;
    double timeout = 0.0;
    bool list = false;
    int status = 0;
    addInfo(app, info, status);
    addRecord(app, record, status);
    addPlay(app, play, playNumbers, status);
    addNotes(app, notes, status);
    addCheck(app, check, seed, timeout, list, status);
    try {
        app.parse(commandLine->argc(), commandLine->argv());
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::cerr << "vargo: " << error.what() << " (see vargo --help)\n";
        return 2;
    } catch (const ToolError& error) {
        std::cerr << "vargo: " << error.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "vargo: " << error.what() << '\n';
        return 1;
    }
    return status;
}
