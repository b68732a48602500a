#include "piano_roll.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <sstream>

#include "note_names.h"
#include "text_table.h"

namespace vargo {
namespace {

constexpr double rowHeight = 14.0;
constexpr double left = 64.0;  // room for the note names
constexpr double right = 24.0;
constexpr double captionHeight = 18.0;
constexpr double numbersRoom = 22.0;  // the kick numbers and loop marks above a line's rows
// Below the rows, the axis numbers stand 17 pixels down, the kick triangles reach from 23 to 30
// and the first line's axis title stands at 48; all must fit in this room.
constexpr double axisRoom = 62.0;     // a line's axis, its numbers and the kick marks below its rows
constexpr double legendRoom = 40.0;
// A line of the score: units of time (or note indices) and their pixels.
constexpr double secondsPerLine = 12.0;
// A full line is 12 * 100 = 1200 pixels wide in seconds, or 40 * 28 = 1120 by index. A summary
// keeps that width and changes the scale.
constexpr double pixelsPerSecond = 100.0;
constexpr double indicesPerLine = 40.0;
constexpr double pixelsPerIndex = 28.0;
// Beyond these the picture becomes a summary, so that it stays a few
// megabytes at most and opens anywhere.
constexpr size_t mostLines = 40;
// Bars and kicks are each held to this limit on their own; exactly 4000 of either are still drawn
// one by one.
constexpr size_t mostBars = 4000;
constexpr size_t mostSummaryMarks = 12000;
constexpr size_t mostLoopMarks = 400;

// Texts of the picture, file names among them, in UTF-8 as the picture
// declares, with XML's special characters escaped.
std::string escaped(const std::string& text) {
    // Works on single bytes: those of a multibyte UTF-8 character match no case and pass
    // unchanged.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// For pixel positions and sizes; times in the data attributes are written with six decimals
// instead.
std::string number(double value) { return fixedPoint(value, 2); }

// Kick numbers are centred on their kick in a 9-pixel font, whose digits
// are about 5.5 pixels wide; two numbers keep this many pixels between them.
constexpr double kickNumberGap = 4.0;
double kickNumberHalfWidth(long long number) { return 2.75 * static_cast<double>(std::to_string(number).size()); }

bool isBlackKey(int note) {
    // Counted from C, since note 60 gives 0: the black keys are C# 1, D# 3, F# 6, G# 8 and A# 10.
    const int pitchClass = note % 12;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// "2", "0.25", "1200": as short as the value allows.
std::string shortNumber(double value) {
    // Values that would round to zero become a plain 0.0 first, so that a tiny negative one does
    // not show as "-0".
    std::string text = fixedPoint(std::abs(value) < 0.005 ? 0.0 : value, 2);
    // The point ends this loop, so "1200.00" loses only its decimals and not the zeros before
    // them.
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// "12 s", "3.5 minutes", "2.1 hours".
std::string duration(double seconds) {
    // The larger units begin at two of each: 120 seconds are "2.0 minutes" and 7200 are "2.0
    // hours".
    if (seconds < 120.0) {
        return shortNumber(seconds) + " s";
    }
    if (seconds < 7200.0) {
        return fixedPoint(seconds / 60.0, 1) + " minutes";
    }
    return fixedPoint(seconds / 3600.0, 1) + " hours";
}

// How the roll is laid out: lines of `unitsPerLine`, and whether the notes
// are drawn one by one or as a summary of marks `cellPixels` wide.
struct Layout {
    double unitsPerLine = 0.0;
    double pixelsPerUnit = 0.0;
    size_t lines = 1;
    bool summary = false;
    double cellPixels = 0.0;
    double top = 0.0;  // where the first line starts
};

// A step between numbered marks of the time axis that leaves them at least
// 48 pixels apart.
double markStep(double pixelsPerUnit, bool inSeconds) {
    const double seconds[] = {0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    const double indices[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 100000};
    const double* steps = inSeconds ? seconds : indices;
    const size_t count = inSeconds ? std::size(seconds) : std::size(indices);
    for (size_t i = 0; i < count; ++i) {
        // The steps ascend, so the first that fits is the finest. At 100 pixels a second, 0.25
        // gives 25 pixels and 0.5 gives 50, so the step is 0.5; at 28 pixels an index, it is 2.
        if (steps[i] * pixelsPerUnit >= 48.0) {
            return steps[i];
        }
    }
    // For scales too small for the table, a whole multiple of its largest step: at 0.01 pixels a
    // second, 3600 gives 36 pixels, so the step is 7200.
    return steps[count - 1] * std::ceil(48.0 / (steps[count - 1] * pixelsPerUnit));
}

Layout layoutOf(const PianoRoll& roll, double length) {
    Layout layout;
    const double baseUnits = roll.inSeconds ? secondsPerLine : indicesPerLine;
    const double basePixels = roll.inSeconds ? pixelsPerSecond : pixelsPerIndex;
    layout.unitsPerLine = baseUnits;
    // By length alone, the summary begins above 12 * 40 = 480 seconds or 40 * 40 = 1600 indices.
    layout.summary = roll.bars.size() > mostBars || roll.kicks.size() > mostBars ||
                     length > baseUnits * static_cast<double>(mostLines);
    if (layout.summary) {
        // Whole units of time per line, enough for the length in the most lines.
        layout.unitsPerLine = std::max(baseUnits, std::ceil(length / static_cast<double>(mostLines)));
    }
    // Keeps the line's width in pixels whatever it shows: 1000 seconds take 1000 / 40 = 25 seconds
    // a line, so 1200 / 25 = 48 pixels a second.
    layout.pixelsPerUnit = basePixels * baseUnits / layout.unitsPerLine;
    // The small subtraction keeps a length that fills its lines exactly, but for rounding, from
    // getting one more, empty line.
    layout.lines = std::max<size_t>(1, static_cast<size_t>(std::ceil(length / layout.unitsPerLine - 1e-9)));
    // Room for the title, the roll's notes and, in a summary, the caption that the header adds.
    // This count must agree with the captions written there, or the first line would overlap them.
    layout.top = 12.0 + captionHeight * static_cast<double>(1 + roll.notes.size() + (layout.summary ? 1 : 0)) + 8.0;
    return layout;
}

// One line of the score: the stretch of time it shows and where it lies.
struct Line {
    double from = 0.0;
    double to = 0.0;
    // A line without notes keeps 60 for both ends and so shows one row, middle C, rather than
    // none.
    int lowest = 60;
    int highest = 60;
    double top = 0.0;  // of the kick numbers above its rows
    double rowsTop() const { return top + numbersRoom; }
    // Both ends count: pitches 60 to 64 are five rows, 70 pixels.
    double rowsBottom() const { return rowsTop() + (highest - lowest + 1) * rowHeight; }
    double bottom() const { return rowsBottom() + axisRoom; }
};

// Touching is not enough: a note that ends just where the line starts stays out. With lines of 12
// seconds, a note from 10 to 14 is in the first two.
bool inLine(const Line& line, double start, double end) { return start < line.to && end > line.from; }

// Each line shows the pitches its own notes use, as a score's staff would.
std::vector<Line> linesOf(const PianoRoll& roll, const Layout& layout, double length) {
    std::vector<Line> lines(layout.lines);
    double top = layout.top;
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        line.from = static_cast<double>(i) * layout.unitsPerLine;
        // The last line ends with the roll, so it may be shorter than the others.
        line.to = std::min(length, line.from + layout.unitsPerLine);
        bool any = false;
        for (const RollBar& bar : roll.bars) {
            // A bar of no length gets a tiny one, as it would otherwise fail the overlap test at
            // the line's start. The second test below catches it there even when rounding swallows
            // the addition at large times.
            const double end = std::max(bar.end, bar.start + 1e-9);
            if (inLine(line, bar.start, end) || (bar.start == line.from && bar.end == bar.start)) {
                // The first bar replaces the default 60, which would otherwise stretch the range
                // of a line whose notes all lie higher or lower.
                line.lowest = any ? std::min(line.lowest, bar.note) : bar.note;
                line.highest = any ? std::max(line.highest, bar.note) : bar.note;
                any = true;
            }
        }
        line.top = top;
        // Depends on the pitches just found, so the lines must be laid out from first to last.
        top = line.bottom();
    }
    return lines;
}

// Runs of cells, first and last, by pitch.
std::map<int, std::vector<std::pair<long long, long long>>> summaryCells(const PianoRoll& roll, const Line& line,
                                                                    const Layout& layout) {
    const double cellUnits = layout.cellPixels / layout.pixelsPerUnit;
    std::map<int, std::vector<std::pair<long long, long long>>> runs;
    std::map<int, std::vector<std::pair<long long, long long>>> spans;
    for (const RollBar& bar : roll.bars) {
        const double end = std::max(bar.end, bar.start + 1e-9);
        if (inLine(line, bar.start, end)) {
            const auto first = static_cast<long long>((std::max(bar.start, line.from) - line.from) / cellUnits);
            const auto last = static_cast<long long>((std::min(end, line.to) - line.from) / cellUnits - 1e-9);
            spans[bar.note].emplace_back(first, std::max(first, last));
        }
    }
    for (auto& [note, list] : spans) {
        std::sort(list.begin(), list.end());
        std::vector<std::pair<long long, long long>>& joined = runs[note];
        for (const auto& span : list) {
            if (joined.empty() || span.first > joined.back().second) {
                joined.push_back(span);
            } else if (span.first == joined.back().second && span.second > span.first) {
                // A note of the pitch starting where the one before ends, a
                // repeat: a mark of its own from the next cell.
                joined.emplace_back(span.first + 1, span.second);
            } else {
                joined.back().second = std::max(joined.back().second, span.second);
            }
        }
    }
    return runs;
}

class RollWriter {
public:
    // Keeps references only: the roll, layout and stream must outlive the writer, and a summary's
    // `cellPixels` must be set before anything is written.
    RollWriter(const PianoRoll& roll, const Layout& layout, std::ostringstream& svg)
        : roll_(roll), layout_(layout), svg_(svg) {}

    // At 100 pixels a second, time 13.5 in the line from 12 lies at 64 + 150 = 214.
    double x(const Line& line, double value) const { return left + (value - line.from) * layout_.pixelsPerUnit; }
    // Higher pitches lie higher on the page, so rows count down from the line's highest note.
    double rowTop(const Line& line, int note) const { return line.rowsTop() + (line.highest - note) * rowHeight; }

    // Opens the svg element, which pianoRollSvg closes after the legend.
    void header(double width, double height, double length) {
        svg_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(width) << "\" height=\""
             << number(height) << "\" viewBox=\"0 0 " << number(width) << ' ' << number(height)
             << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
             << "<title>" << escaped(roll_.title) << "</title>\n"
             << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
             << "<text class=\"title\" x=\"" << number(left) << "\" y=\"" << number(24.0)
             << "\" font-size=\"14\" font-weight=\"bold\">" << escaped(roll_.title) << "</text>\n";
        std::vector<std::string> captions = roll_.notes;
        if (layout_.summary) {
            const double cellUnits = layout_.cellPixels / layout_.pixelsPerUnit;
            captions.push_back(
                "a summary, to keep the picture small: " +
                (roll_.inSeconds ? duration(length) + " in " + std::to_string(layout_.lines) + " lines of " +
                                       duration(layout_.unitsPerLine)
                                 : std::to_string(static_cast<long long>(length)) + " notes in " +
                                       std::to_string(layout_.lines) + " lines") +
                "; each dark mark covers " + (roll_.inSeconds ? duration(cellUnits) : shortNumber(cellUnits) + " notes") +
                " in which its pitch sounds");
        }
        for (size_t i = 0; i < captions.size(); ++i) {
            svg_ << "<text class=\"caption\" x=\"" << number(left) << "\" y=\""
                 << number(24.0 + captionHeight * static_cast<double>(i + 1)) << "\">" << escaped(captions[i])
                 << "</text>\n";
        }
    }

    // A line's group: its pitch rows, axis, kicks, loop jumps and notes. The
    // data attributes give where its time 0 would lie, so that x is origin
    // plus time times pixels per unit within the line.
    void line(const Line& line, size_t index) {
        svg_ << "<g class=\"line\" data-line=\"" << index << "\" data-from=\"" << fixedPoint(line.from, 6)
             << "\" data-to=\"" << fixedPoint(line.to, 6) << "\">\n";
        // SVG paints in document order, so the filled rows must come first, or they would hide the
        // kicks, loop marks and notes.
        pitchRows(line);
        timeAxis(line);
        kicks(line);
        loopJumps(line);
        if (layout_.summary) {
            noteSummary(line);
        } else {
            notes(line);
        }
        svg_ << "</g>\n";
    }

    // `y` is the baseline of the texts. The optional entries have fixed places, so one that is
    // left out leaves a gap and moves no other.
    void legend(double y) {
        svg_ << "<g class=\"legend\">\n"
             << "<rect x=\"" << number(left) << "\" y=\"" << number(y - 9.0)
             << "\" width=\"20\" height=\"10\" fill=\"#404040\" stroke=\"black\"/>\n"
             << "<text x=\"" << number(left + 26.0) << "\" y=\"" << number(y) << "\">a note</text>\n";
        if (std::any_of(roll_.bars.begin(), roll_.bars.end(), [](const RollBar& bar) { return bar.stillSounding; })) {
            svg_ << "<rect x=\"" << number(left + 80.0) << "\" y=\"" << number(y - 9.0)
                 << "\" width=\"20\" height=\"10\" fill=\"white\" stroke=\"black\" stroke-dasharray=\"3 2\"/>\n"
                 << "<text x=\"" << number(left + 106.0) << "\" y=\"" << number(y)
                 << "\">still sounding at the end</text>\n";
        }
        if (!roll_.kicks.empty()) {
            svg_ << "<path d=\"M " << number(left + 270.0) << ' ' << number(y - 9.0)
                 << " l -4 7 l 8 0 z\" fill=\"black\"/>\n"
                 << "<text x=\"" << number(left + 280.0) << "\" y=\"" << number(y)
                 << "\">a kick, numbered above the notes</text>\n";
        }
        if (!roll_.loopJumps.empty()) {
            svg_ << "<line x1=\"" << number(left + 480.0) << "\" y1=\"" << number(y - 10.0) << "\" x2=\""
                 << number(left + 480.0) << "\" y2=\"" << number(y + 1.0) << "\" stroke=\"black\" stroke-width=\"2\"/>\n"
                 << "<text x=\"" << number(left + 488.0) << "\" y=\"" << number(y) << "\">the loop goes back to "
                 << escaped(roll_.loopJumpLabel) << "</text>\n";
        }
        svg_ << "</g>\n";
    }

private:
    // One row per pitch, black keys shaded, each named.
    void pitchRows(const Line& line) {
        const double width = (line.to - line.from) * layout_.pixelsPerUnit;
        for (int note = line.highest; note >= line.lowest; --note) {
            const double y = rowTop(line, note);
            // The names of the Cs, where note % 12 is 0, are bold to mark the octaves.
            svg_ << "<rect x=\"" << number(left) << "\" y=\"" << number(y) << "\" width=\"" << number(width)
                 << "\" height=\"" << number(rowHeight) << "\" fill=\"" << (isBlackKey(note) ? "#e4e4e4" : "white")
                 << "\" stroke=\"#c8c8c8\" stroke-width=\"0.5\"/>\n"
                 << "<text class=\"pitch\" data-note=\"" << note << "\" x=\"" << number(left - 6.0) << "\" y=\""
                 << number(y + rowHeight / 2.0) << "\" text-anchor=\"end\" dominant-baseline=\"central\""
                 << (note % 12 == 0 ? " font-weight=\"bold\"" : "") << ">" << noteName(note) << "</text>\n";
        }
    }

    // The line's stretch of the time axis, numbered.
    void timeAxis(const Line& line) {
        const double bottom = line.rowsBottom();
        // Where time 0 would lie, often left of the picture: for the line from 12 at 100 pixels a
        // second it is 64 - 1200 = -1136, and time 13.5 again comes to 214.
        const double origin = left - line.from * layout_.pixelsPerUnit;
        svg_ << "<g class=\"time-axis\" data-origin=\"" << fixedPoint(origin, 6) << "\" data-pixels-per-unit=\""
             << fixedPoint(layout_.pixelsPerUnit, 6) << "\" data-unit=\"" << (roll_.inSeconds ? "second" : "index")
             << "\">\n"
             << "<line x1=\"" << number(left) << "\" y1=\"" << number(bottom) << "\" x2=\"" << number(x(line, line.to))
             << "\" y2=\"" << number(bottom) << "\" stroke=\"black\"/>\n";
        const double step = markStep(layout_.pixelsPerUnit, roll_.inSeconds);
        // Starts at the first multiple of the step in the line: with a step of 2, a line from 25
        // starts at 26. The tolerances keep marks on either edge despite rounding, so a mark on
        // the border of two lines shows on both.
        for (double mark = std::ceil(line.from / step - 1e-9) * step; mark <= line.to + 1e-9; mark += step) {
            svg_ << "<line x1=\"" << number(x(line, mark)) << "\" y1=\"" << number(bottom) << "\" x2=\""
                 << number(x(line, mark)) << "\" y2=\"" << number(bottom + 5.0) << "\" stroke=\"black\"/>\n"
                 << "<text class=\"mark\" x=\"" << number(x(line, mark)) << "\" y=\"" << number(bottom + 17.0)
                 << "\" text-anchor=\"middle\">" << shortNumber(mark) << "</text>\n";
        }
        // Exact comparison works because the first line starts at index 0 times the units; only
        // that line gets the axis title.
        if (line.from == 0.0) {
            svg_ << "<text x=\"" << number(left) << "\" y=\"" << number(bottom + 48.0) << "\">"
                 << (roll_.inSeconds ? "time in seconds" : "note index in the file") << "</text>\n";
        }
        svg_ << "</g>\n";
    }

    // Kicks: a dotted line through the rows, a triangle under the axis and
    // the kick's number, counted from 1, above; in a summary, the numbers
    // only, as there is no room for every kick.
    void kicks(const Line& line) {
        const auto first = std::lower_bound(roll_.kicks.begin(), roll_.kicks.end(), line.from);
        const auto last = std::lower_bound(roll_.kicks.begin(), roll_.kicks.end(), line.to);
        const double count = static_cast<double>(last - first);
        const double width = (line.to - line.from) * layout_.pixelsPerUnit;
        long long every = 1;
        while (count > 0 && width / count * static_cast<double>(every) < 28.0) {
            every *= 2;
        }
        svg_ << "<g class=\"kicks\">\n";
        // Where the last number drawn ends: a number that would overlap it
        // is left out, as a score leaves out bar numbers.
        double numbersEnd = -1e9;
        for (auto kick = first; kick != last; ++kick) {
            const long long index = static_cast<long long>(kick - roll_.kicks.begin()) + 1;
            const double at = x(line, *kick);
            if (!layout_.summary) {
                svg_ << "<line x1=\"" << number(at) << "\" y1=\"" << number(line.rowsTop()) << "\" x2=\"" << number(at)
                     << "\" y2=\"" << number(line.rowsBottom()) << "\" stroke=\"#808080\" stroke-width=\"0.75\" "
                     << "stroke-dasharray=\"1 2\"/>\n"
                     << "<path class=\"kick\" data-time=\"" << fixedPoint(*kick, 6) << "\" d=\"M " << number(at) << ' '
                     << number(line.rowsBottom() + 23.0) << " l -4 7 l 8 0 z\" fill=\"black\"/>\n";
            }
            const double halfWidth = kickNumberHalfWidth(index);
            if ((index == 1 || index % every == 0) && at - halfWidth >= numbersEnd + kickNumberGap) {
                numbersEnd = at + halfWidth;
                svg_ << "<text class=\"kick-number\" x=\"" << number(at) << "\" y=\"" << number(line.top + 15.0)
                     << "\" text-anchor=\"middle\" font-size=\"9\">" << index << "</text>\n";
            }
        }
        svg_ << "</g>\n";
    }

    // Where the loop goes back: a solid line through the rows.
    void loopJumps(const Line& line) {
        if (roll_.loopJumps.size() > mostLoopMarks) {
            return;  // the caption says how the loop goes
        }
        for (const double jump : roll_.loopJumps) {
            // Takes the start but not the end of the line, so that a jump on a border is drawn
            // once.
            if (jump < line.from || jump >= line.to) {
                continue;
            }
            // Two pixels early, so that the thick line stands clear of a note that begins at the
            // jump; data-time keeps the exact time.
            const double at = x(line, jump) - 2.0;
            svg_ << "<line class=\"loop-jump\" data-time=\"" << fixedPoint(jump, 6) << "\" x1=\"" << number(at)
                 << "\" y1=\"" << number(line.rowsTop()) << "\" x2=\"" << number(at) << "\" y2=\""
                 << number(line.rowsBottom()) << "\" stroke=\"black\" stroke-width=\"2\"/>\n";
        }
    }

    void notes(const Line& line) {
        svg_ << "<g class=\"notes\">\n";
        for (const RollBar& bar : roll_.bars) {
            const double end = std::max(bar.end, bar.start + 1e-9);
            if (!inLine(line, bar.start, end)) {
                continue;
            }
            // Only the part within this line is drawn, though data-start and data-end keep the
            // whole note's times. A note from 10 to 14 is 200 pixels at the end of the first line
            // and 200 at the start of the second.
            const double start = std::max(bar.start, line.from);
            // At least one pixel, or a note of little or no length would vanish.
            const double width = std::max(1.0, (std::min(bar.end, line.to) - start) * layout_.pixelsPerUnit);
            svg_ << "<rect class=\"note" << (bar.stillSounding ? " still-sounding" : "") << "\" data-note=\""
                 << bar.note << "\" data-start=\"" << fixedPoint(bar.start, 6) << "\" data-end=\""
                 << fixedPoint(bar.end, 6) << "\" x=\"" << number(x(line, start)) << "\" y=\""
                 << number(rowTop(line, bar.note) + 2.0) << "\" width=\"" << number(width) << "\" height=\""
                 << number(rowHeight - 4.0) << "\" "
                 << (bar.stillSounding ? "fill=\"white\" stroke=\"black\" stroke-dasharray=\"3 2\""
                                       : "fill=\"#404040\" stroke=\"black\"")
                 << " stroke-width=\"1\"><title>" << noteName(bar.note) << " (" << bar.note << ")</title></rect>\n";
        }
        svg_ << "</g>\n";
    }

    // Per pitch, the cells of the line in which it sounds, neighbours
    // joined into one mark.
    void noteSummary(const Line& line) {
        svg_ << "<g class=\"note-summary\">\n";
        for (const auto& [note, cells] : summaryCells(roll_, line, layout_)) {
            for (size_t i = 0; i < cells.size(); ++i) {
                const auto [first, last] = cells[i];
                // A mark that the next one follows at once ends a pixel
                // early, so that two notes never look like one.
                const bool followed = i + 1 < cells.size() && cells[i + 1].first == last + 1;
                const double width = static_cast<double>(last - first + 1) * layout_.cellPixels - (followed ? 1.0 : 0.0);
                svg_ << "<rect class=\"summary-mark\" data-note=\"" << note << "\" x=\""
                     << number(left + static_cast<double>(first) * layout_.cellPixels) << "\" y=\""
                     << number(rowTop(line, note) + 2.0) << "\" width=\"" << number(width) << "\" height=\""
                     << number(rowHeight - 4.0) << "\" fill=\"#404040\"/>\n";
            }
        }
        svg_ << "</g>\n";
    }

private:
    const PianoRoll& roll_;
    const Layout& layout_;
    std::ostringstream& svg_;
};

// The narrowest marks, from two pixels up, that keep the summary within its
// number of marks.
double summaryCellPixels(const PianoRoll& roll, Layout layout, const std::vector<Line>& lines) {
    // Works on its own copy of the layout, so the caller must store the result. Doubling ends at
    // the latest with a cell as wide as a line, which leaves at most one mark per pitch and line:
    // 40 * 128 = 5120 for notes 0 to 127.
    for (layout.cellPixels = 2.0;; layout.cellPixels *= 2.0) {
        size_t marks = 0;
        for (const Line& line : lines) {
            // Counts the same runs that noteSummary draws, so the number compared with the limit
            // is the number of marks in the picture.
            for (const auto& pitch : summaryCells(roll, line, layout)) {
                marks += pitch.second.size();
            }
        }
        if (marks <= mostSummaryMarks || layout.cellPixels >= layout.unitsPerLine * layout.pixelsPerUnit) {
            return layout.cellPixels;
        }
    }
}

}  // namespace

void RollBarMaker::add(const TimedNoteMessage& message) {
    std::deque<size_t>& open = sounding_[message.channel * 128 + message.note];
    if (message.on) {
        open.push_back(notes_++);
        if (keepBars_) {
            bars.push_back(RollBar{message.time, end_, message.note, true});
        }
    } else if (!open.empty()) {
        if (keepBars_) {
            bars[open.front()].end = message.time;
            bars[open.front()].stillSounding = false;
        }
        open.pop_front();
    }
}

size_t RollBarMaker::stillSounding() const {
    size_t count = 0;
    for (const auto& open : sounding_) {
        count += open.second.size();
    }
    return count;
}

std::vector<RollBar> barsOf(const std::vector<TimedNoteMessage>& messages, double end) {
    RollBarMaker maker(end);
    for (const TimedNoteMessage& message : messages) {
        maker.add(message);
    }
    return std::move(maker.bars);
}

// Uses the same least length of 1.0 as pianoRollSvg, so that the answer agrees with what is drawn.
bool drawnAsSummary(const PianoRoll& roll) { return layoutOf(roll, std::max(roll.length, 1.0)).summary; }

std::string pianoRollSvg(const PianoRoll& roll) {
    // Even an empty roll gets a length, and so one line with an axis of some width.
    const double length = std::max(roll.length, 1.0);
    Layout layout = layoutOf(roll, length);
    const std::vector<Line> lines = linesOf(roll, layout, length);
    // The lines do not depend on the width of the marks, so they can be made before it is known.
    if (layout.summary) {
        layout.cellPixels = summaryCellPixels(roll, layout, lines);
    }
    // A roll that fits in one line is only as wide as its length: 3 seconds take 300 pixels.
    const double rollWidth = std::min(length, layout.unitsPerLine) * layout.pixelsPerUnit;
    // Wide enough for the title too, at about 0.62 of its font size a letter.
    const double titleWidth = 0.62 * 14.0 * static_cast<double>(roll.title.size());
    const double width = left + std::max(rollWidth, titleWidth) + right;
    // There is a last line to ask, since the layout has at least one.
    const double height = lines.back().bottom() + legendRoom;

    std::ostringstream svg;
    RollWriter writer(roll, layout, svg);
    writer.header(width, height, length);
    for (size_t i = 0; i < lines.size(); ++i) {
        writer.line(lines[i], i);
    }
    writer.legend(lines.back().bottom() + 20.0);
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace vargo
