// A piano roll as a self-contained SVG picture: a bar per note, note names
// on the pitch axis, time (or the note's index) on the other, kicks marked.
// Readable in print: black, white and grey only, and every mark that means
// something is a shape or a text, never a colour alone. A whole song wraps
// into lines like a score, each with its own note names, kick numbers
// above and its time axis below; a song too long or too dense to draw note
// by note within a few megabytes is drawn as a summary that says so.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vargo {

struct RollBar {
    double start = 0.0;  // in the axis's unit
    double end = 0.0;
    int note = 0;  // 0 to 127
    bool stillSounding = false;  // no note-off before the end: drawn dashed, to the end
};

struct PianoRoll {
    std::string title;
    std::vector<std::string> notes;  // lines under the title, such as the loop range
    bool inSeconds = true;           // the time axis in seconds, or in note indices
    double length = 0.0;             // the axis's end, in its unit
    std::vector<RollBar> bars;
    std::vector<double> kicks;  // in the axis's unit
    std::vector<double> loopJumps;  // where the loop goes back, in the axis's unit
    std::string loopJumpLabel;      // what a jump goes back to, such as "step_from 2"
};

std::string pianoRollSvg(const PianoRoll& roll);

// Whether the roll is too long or too dense to draw note by note, so that
// pianoRollSvg draws a summary.
bool drawnAsSummary(const PianoRoll& roll);

// The bars of a stream of note-ons and note-offs on any channels, at their
// times. A note-on of velocity 0 ends a note; each note-off ends the
// earliest sounding note of its channel and number; notes still sounding at
// `end` are drawn to it.
struct TimedNoteMessage {
    double time = 0.0;
    int channel = 0;
    int note = 0;
    bool on = false;  // a note-on of velocity above 0
};
std::vector<RollBar> barsOf(const std::vector<TimedNoteMessage>& messages, double end);

// The same bars made one message at a time, for a play too long to keep
// its messages twice. Without `keepBars` it only follows which notes still
// sound, for a play that neither draws its notes nor compares them.
class RollBarMaker {
public:
    explicit RollBarMaker(double end, bool keepBars = true) : end_(end), keepBars_(keepBars) {}
    void add(const TimedNoteMessage& message);
    // The notes still sounding after the messages added so far.
    size_t stillSounding() const;
    std::vector<RollBar> bars;  // empty without keepBars

private:
    double end_;
    bool keepBars_;
    size_t notes_ = 0;
    std::map<int, std::deque<size_t>> sounding_;  // note indices by channel * 128 + note
};

}  // namespace vargo
