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
constexpr double lineHeight = 18.0;
constexpr double axisRoom = 90.0;  // the axis, its numbers, the kick marks and the legend
// Pictures of long songs get narrower units instead of endless widths.
constexpr double widestRoll = 12000.0;

std::string escaped(const std::string& text) {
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

std::string number(double value) { return fixedPoint(value, 2); }

bool isBlackKey(int note) {
    const int pitchClass = note % 12;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// A step between numbered marks of the time axis that leaves them at least
// 48 pixels apart.
double markStep(double pixelsPerUnit, bool inSeconds) {
    const double seconds[] = {0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    const double indices[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 100000};
    const double* steps = inSeconds ? seconds : indices;
    const size_t count = inSeconds ? std::size(seconds) : std::size(indices);
    for (size_t i = 0; i < count; ++i) {
        if (steps[i] * pixelsPerUnit >= 48.0) {
            return steps[i];
        }
    }
    return steps[count - 1] * std::ceil(48.0 / (steps[count - 1] * pixelsPerUnit));
}

std::string markLabel(double value, bool inSeconds) {
    if (!inSeconds) {
        return std::to_string(static_cast<long long>(value));
    }
    std::string text = fixedPoint(value, 2);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::vector<RollBar> barsOf(const std::vector<TimedNoteMessage>& messages, double end) {
    std::vector<RollBar> bars;
    std::map<int, std::deque<size_t>> sounding;  // bar indices by channel * 128 + note
    for (const TimedNoteMessage& message : messages) {
        std::deque<size_t>& open = sounding[message.channel * 128 + message.note];
        if (message.on) {
            open.push_back(bars.size());
            bars.push_back(RollBar{message.time, end, message.note, true});
        } else if (!open.empty()) {
            bars[open.front()].end = message.time;
            bars[open.front()].stillSounding = false;
            open.pop_front();
        }
    }
    return bars;
}

std::string pianoRollSvg(const PianoRoll& roll) {
    int lowest = 60;
    int highest = 60;
    if (!roll.bars.empty()) {
        const auto [low, high] = std::minmax_element(
            roll.bars.begin(), roll.bars.end(), [](const RollBar& a, const RollBar& b) { return a.note < b.note; });
        lowest = low->note;
        highest = high->note;
    }
    const double length = std::max(roll.length, 1.0);
    const double pixelsPerUnit = std::min(roll.inSeconds ? 160.0 : 28.0, widestRoll / length);
    const double top = 12.0 + lineHeight * static_cast<double>(1 + roll.notes.size()) + 8.0;
    const int rows = highest - lowest + 1;
    const double rollWidth = length * pixelsPerUnit;
    const double rollBottom = top + rows * rowHeight;
    // Wide enough for the title too, at about 0.62 of its font size a letter.
    const double titleWidth = 0.62 * 14.0 * static_cast<double>(roll.title.size());
    const double width = left + std::max(rollWidth, titleWidth) + right;
    const double height = rollBottom + axisRoom;
    const auto x = [&](double value) { return left + value * pixelsPerUnit; };
    const auto rowTop = [&](int note) { return top + (highest - note) * rowHeight; };

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(width) << "\" height=\"" << number(height)
        << "\" viewBox=\"0 0 " << number(width) << ' ' << number(height)
        << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<title>" << escaped(roll.title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text class=\"title\" x=\"" << number(left) << "\" y=\"" << number(12.0 + 12.0)
        << "\" font-size=\"14\" font-weight=\"bold\">" << escaped(roll.title) << "</text>\n";
    for (size_t i = 0; i < roll.notes.size(); ++i) {
        svg << "<text class=\"caption\" x=\"" << number(left) << "\" y=\""
            << number(12.0 + 12.0 + lineHeight * static_cast<double>(i + 1)) << "\">" << escaped(roll.notes[i])
            << "</text>\n";
    }

    // One row per pitch, black keys shaded, each named.
    svg << "<g class=\"pitch-axis\">\n";
    for (int note = highest; note >= lowest; --note) {
        const double y = rowTop(note);
        svg << "<rect x=\"" << number(left) << "\" y=\"" << number(y) << "\" width=\"" << number(rollWidth)
            << "\" height=\"" << number(rowHeight) << "\" fill=\"" << (isBlackKey(note) ? "#e4e4e4" : "white")
            << "\" stroke=\"#c8c8c8\" stroke-width=\"0.5\"/>\n"
            << "<text class=\"pitch\" data-note=\"" << note << "\" x=\"" << number(left - 6.0) << "\" y=\""
            << number(y + rowHeight / 2.0) << "\" text-anchor=\"end\" dominant-baseline=\"central\""
            << (note % 12 == 0 ? " font-weight=\"bold\"" : "") << ">" << noteName(note) << "</text>\n";
    }
    svg << "</g>\n";

    // The time axis, numbered.
    const double step = markStep(pixelsPerUnit, roll.inSeconds);
    svg << "<g class=\"time-axis\" data-origin=\"" << number(left) << "\" data-pixels-per-unit=\""
        << fixedPoint(pixelsPerUnit, 6) << "\" data-unit=\"" << (roll.inSeconds ? "second" : "index") << "\">\n"
        << "<line x1=\"" << number(left) << "\" y1=\"" << number(rollBottom) << "\" x2=\"" << number(x(length))
        << "\" y2=\"" << number(rollBottom) << "\" stroke=\"black\"/>\n";
    for (double mark = 0.0; mark <= length + 1e-9; mark += step) {
        svg << "<line x1=\"" << number(x(mark)) << "\" y1=\"" << number(rollBottom) << "\" x2=\"" << number(x(mark))
            << "\" y2=\"" << number(rollBottom + 5.0) << "\" stroke=\"black\"/>\n"
            << "<text class=\"mark\" x=\"" << number(x(mark)) << "\" y=\"" << number(rollBottom + 17.0)
            << "\" text-anchor=\"middle\">" << markLabel(mark, roll.inSeconds) << "</text>\n";
    }
    svg << "<text x=\"" << number(left) << "\" y=\"" << number(rollBottom + 48.0) << "\">"
        << (roll.inSeconds ? "time in seconds" : "note index in the file") << "</text>\n"
        << "</g>\n";

    // Kicks: a dotted line through the roll and a triangle under the axis.
    svg << "<g class=\"kicks\">\n";
    for (const double kick : roll.kicks) {
        svg << "<line x1=\"" << number(x(kick)) << "\" y1=\"" << number(top) << "\" x2=\"" << number(x(kick))
            << "\" y2=\"" << number(rollBottom) << "\" stroke=\"#808080\" stroke-width=\"0.75\" "
            << "stroke-dasharray=\"1 2\"/>\n"
            << "<path class=\"kick\" data-time=\"" << fixedPoint(kick, 6) << "\" d=\"M " << number(x(kick)) << ' '
            << number(rollBottom + 23.0) << " l -4 7 l 8 0 z\" fill=\"black\"/>\n";
    }
    svg << "</g>\n";

    svg << "<g class=\"notes\">\n";
    for (const RollBar& bar : roll.bars) {
        const double barWidth = std::max(1.0, (bar.end - bar.start) * pixelsPerUnit);
        svg << "<rect class=\"note" << (bar.stillSounding ? " still-sounding" : "") << "\" data-note=\"" << bar.note
            << "\" data-start=\"" << fixedPoint(bar.start, 6) << "\" data-end=\"" << fixedPoint(bar.end, 6)
            << "\" x=\"" << number(x(bar.start)) << "\" y=\"" << number(rowTop(bar.note) + 2.0) << "\" width=\""
            << number(barWidth) << "\" height=\"" << number(rowHeight - 4.0) << "\" "
            << (bar.stillSounding ? "fill=\"white\" stroke=\"black\" stroke-dasharray=\"3 2\""
                                  : "fill=\"#404040\" stroke=\"black\"")
            << " stroke-width=\"1\"><title>" << noteName(bar.note) << " (" << bar.note << ")</title></rect>\n";
    }
    svg << "</g>\n";

    // The legend says in words what each mark is.
    const double legendY = rollBottom + 70.0;
    svg << "<g class=\"legend\">\n"
        << "<rect x=\"" << number(left) << "\" y=\"" << number(legendY - 9.0)
        << "\" width=\"20\" height=\"10\" fill=\"#404040\" stroke=\"black\"/>\n"
        << "<text x=\"" << number(left + 26.0) << "\" y=\"" << number(legendY) << "\">a note</text>\n";
    if (std::any_of(roll.bars.begin(), roll.bars.end(), [](const RollBar& bar) { return bar.stillSounding; })) {
        svg << "<rect x=\"" << number(left + 80.0) << "\" y=\"" << number(legendY - 9.0)
            << "\" width=\"20\" height=\"10\" fill=\"white\" stroke=\"black\" stroke-dasharray=\"3 2\"/>\n"
            << "<text x=\"" << number(left + 106.0) << "\" y=\"" << number(legendY)
            << "\">still sounding at the end</text>\n";
    }
    if (!roll.kicks.empty()) {
        svg << "<path d=\"M " << number(left + 270.0) << ' ' << number(legendY - 9.0)
            << " l -4 7 l 8 0 z\" fill=\"black\"/>\n"
            << "<text x=\"" << number(left + 280.0) << "\" y=\"" << number(legendY) << "\">a kick</text>\n";
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

}  // namespace vargo
