// The commands of the command-line host. Each one reports its result on
// `out`, its warnings on `err`, throws ToolError on failure, and answers
// the program's exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vargo {

struct InfoOptions {
    std::vector<std::string> modules;
};
int runInfo(const InfoOptions& options, std::ostream& out);

struct RecordOptions {
    std::string song;
    std::string output;
    std::string recorder;
    bool zeroVelocityAsNoteOff = false;
    std::optional<int> track;    // only this track, counted from 1
    std::optional<int> channel;  // only this channel, 1 to 16
    bool listTracks = false;     // list the song's tracks and record nothing
    // The take goes into a new file that replaces the note file, instead of
    // after the notes it holds.
    bool replace = false;
};
int runRecord(const RecordOptions& options, std::ostream& out, std::ostream& err);

struct PlayOptions {
    std::string noteFile;
    std::string output;
    std::string player;
    double beatsPerMinute = 120.0;
    std::optional<int64_t> kicks;
    std::optional<int> channel;  // the channel pin's value: the MIDI channel less one, 0 to 15
    std::optional<int> velocity;
    std::optional<int> stepFrom;
    std::optional<int> stepTo;
    bool loop = false;
    std::optional<int> nextNoteOff;
    double sampleRate = 44100.0;
    int32_t blockLength = 64;
    // Kicks from a song's drum note-ons instead of an even beat at --bpm.
    std::string kicksFrom;
    std::vector<int> kickNotes;       // empty for General MIDI's bass drums
    std::optional<int> kickChannel;  // 1 to 16
    // The song's tracks, counted from 1, that the player's track takes the
    // place of, and that the file leaves out.
    std::optional<int> replaceTrack;
    std::vector<int> dropTracks;
    std::string picture;             // a piano roll to draw, when given
    // Leaves the notes sounding at the end as the player left them, instead
    // of ending them one beat after the last kick.
    bool holdLast = false;
    // The channel pin takes the lowest channel the song leaves free.
    bool autoChannel = false;
};
int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

struct NotesOptions {
    std::string noteFile;
    std::string picture;  // a piano roll to draw, when given
};
int runNotes(const NotesOptions& options, std::ostream& out, std::ostream& err);

struct CheckOptions {
    std::vector<std::string> modules;
    double seconds = 2.0;
    std::optional<uint32_t> seed;
    std::optional<double> timeout;  // seconds each check may run; 10 plus --seconds when not given
    std::vector<std::string> only;  // checks to run, with what they need; all when empty
    std::string json;               // file for the machine-readable report, or empty
    bool reproduce = false;         // the checks in vargo's own process, for a debugger
    bool ourModulesEverywhere = false;  // --modules: report the checks of our two modules on every module
    bool strict = false;            // --strict: the long run before a release
    std::vector<std::string> plugins;  // --plugin: of an LV2 bundle, only these plug-ins
};
int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);
// The checks of `vargo check --list`, one line each.
int listChecks(std::ostream& out);

}  // namespace vargo
