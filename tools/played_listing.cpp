/*
 * Turns the messages of a player run into a Listing and prints that listing as a text table.
 * listMessages sorts each word into the track or into notMidi, converts its sample time to a tick,
 * and feeds the notes to a RollBarMaker. print goes over the data twice, first to find the column
 * widths and then, through eachRow, to write the rows. Both passes must agree on the text of every
 * cell, so a change to a cell in noteCells needs the same change in the width pass.
 */
#include "played_listing.h"

#include <algorithm>
#include <array>

#include "midi_message.h"
#include "note_names.h"
#include "quoted_text.h"
#include "text_table.h"

namespace vargo {
namespace {

// Cell indices follow the order of the headings; noteCells, notMidiCells and the widths in print
// all rely on it.
constexpr size_t columns = 7;
const std::array<const char*, columns> headings = {"time (s)", "tick", "kind", "channel", "name", "note", "velocity"};

// Divides by 10 until one digit is left, so 0 gives 1 and 1234 gives 4. It lets print measure
// number cells without making a string for each.
size_t digits(uint64_t value) {
    size_t count = 1;
    for (; value >= 10; value /= 10) {
        ++count;
    }
    return count;
}

std::string timeText(int32_t time, double sampleRate) { return fixedPoint(time / sampleRate, 3); }

// The texts of one row's cells, into `cells`.
void noteCells(const smf::TimedMessage& timed, int32_t time, double sampleRate,
               std::array<std::string, columns>& cells) {
    const ChannelMessage& message = timed.message;
    const bool isNote = message.isNoteOn() || message.isNoteOff();
    cells[0] = timeText(time, sampleRate);
    cells[1] = std::to_string(timed.tick);
    cells[2] = channelMessageKindName(message.kind());
    cells[3] = std::to_string(message.channel() + 1);
    // Only note messages have a name, number and velocity to show; the "-" here is what print
    // counts as width 1.
    cells[4] = isNote ? noteName(message.data1) : "-";
    cells[5] = isNote ? std::to_string(message.data1) : "-";
    cells[6] = isNote ? std::to_string(message.data2) : "-";
}

void notMidiCells(const NotMidiWord& word, double sampleRate, std::array<std::string, columns>& cells) {
    cells = {timeText(word.time, sampleRate), std::to_string(word.tick), "not MIDI: " + host::hexWord(word.word),
             "-", "-", "-", "-"};
}

// Every row in order: the track's messages with the other words among them.
template <typename Visit>
void eachRow(const Listing& listing, Visit visit) {
    std::array<std::string, columns> cells;
    auto word = listing.notMidi.begin();
    // Runs one step past the last message, so that words sent after it are visited too. With two
    // messages and words whose messagesBefore is 0 and 2, the rows are word, message, message,
    // word.
    for (size_t index = 0; index <= listing.track.messages.size(); ++index) {
        // Needs notMidi in ascending messagesBefore, as listMessages appends it. A word whose
        // count had already been passed would never match and would hold back all the words after
        // it.
        for (; word != listing.notMidi.end() && word->messagesBefore == index; ++word) {
            notMidiCells(*word, listing.sampleRate, cells);
            visit(cells);
        }
        if (index < listing.track.messages.size()) {
            noteCells(listing.track.messages[index], listing.times[index], listing.sampleRate, cells);
            visit(cells);
        }
    }
}

}  // namespace

void Listing::print(std::ostream& out, const std::string& indent) const {
    // The widths without the cells' texts: a time's text is longest at the
    // earliest or the latest time, and the other cells come from few texts.
    std::array<size_t, columns> widths;
    for (size_t column = 0; column < columns; ++column) {
        widths[column] = std::string(headings[column]).size();
    }
    const auto widen = [&widths](size_t column, size_t width) { widths[column] = std::max(widths[column], width); };
    // Indexed by message kind and by note number, so that each name is made once here and not
    // again for every message.
    std::array<size_t, 16> kindWidths{};
    std::array<size_t, 128> nameWidths{};
    for (int kind = 8; kind < 16; ++kind) {
        kindWidths[static_cast<size_t>(kind)] = channelMessageKindName(kind).size();
    }
    for (int note = 0; note < 128; ++note) {
        nameWidths[static_cast<size_t>(note)] = noteName(note).size();
    }
    // Without messages there is no earliest or latest element to dereference.
    if (!times.empty()) {
        const auto [earliest, latest] = std::minmax_element(times.begin(), times.end());
        // Both ends are measured because a negative time carries a minus sign and can be longer
        // than a later, positive one.
        widen(0, std::max(timeText(*earliest, sampleRate).size(), timeText(*latest, sampleRate).size()));
    }
    for (size_t index = 0; index < track.messages.size(); ++index) {
        const smf::TimedMessage& timed = track.messages[index];
        const ChannelMessage& message = timed.message;
        widen(1, digits(timed.tick));
        widen(2, kindWidths[static_cast<size_t>(message.kind())]);
        widen(3, digits(static_cast<uint64_t>(message.channel() + 1)));
        if (message.isNoteOn() || message.isNoteOff()) {
            // The mask keeps the index within the 128 entries whatever the data byte holds.
            widen(4, nameWidths[message.data1 & 0x7F]);
            widen(5, digits(message.data1));
            widen(6, digits(message.data2));
        } else {
            widen(4, 1);
            widen(5, 1);
            widen(6, 1);
        }
    }
    std::array<std::string, columns> cells;
    // These rows are made in full to be measured, since their kind cell holds the word itself and
    // no table of widths covers it.
    for (const NotMidiWord& word : notMidi) {
        notMidiCells(word, sampleRate, cells);
        for (size_t column = 0; column < columns; ++column) {
            widen(column, cells[column].size());
        }
    }

    // Left-aligned columns two blanks apart, no trailing blanks; written a
    // large piece at a time.
    std::string text;
    const auto printLine = [&](const std::array<std::string, columns>& line) {
        text += indent;
        for (size_t column = 0; column < columns; ++column) {
            text += line[column];
            if (column + 1 < columns) {
                // The subtraction is unsigned: a cell wider than its measured width would wrap
                // round to a huge count of blanks.
                text.append(widths[column] - line[column].size() + 2, ' ');
            }
        }
        // Earlier lines may still be in `text`, but each ends in a newline, so the trimming cannot
        // reach back into them.
        text.erase(text.find_last_not_of(' ') + 1);
        text += '\n';
        // Tested after whole lines, so a piece may go somewhat beyond 65536 bytes; what remains
        // below that is written after the last row.
        if (text.size() >= 1 << 16) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    };
    for (size_t column = 0; column < columns; ++column) {
        cells[column] = headings[column];
    }
    printLine(cells);
    for (size_t column = 0; column < columns; ++column) {
        cells[column] = std::string(widths[column], '-');
    }
    printLine(cells);
    eachRow(*this, printLine);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

Listing listMessages(const PlayerRun& run, const KickPlan& plan, double sampleRate, bool keepBars) {
    Listing listing;
    listing.sampleRate = sampleRate;
    listing.track.endTick = plan.tickAt(run.endTime);
    listing.track.messages.reserve(run.messages.size());
    listing.times.reserve(run.messages.size());
    // Made even without keepBars, because the count of notes still sounding comes from it too.
    RollBarMaker bars(run.endTime / sampleRate, keepBars);
    if (keepBars) {
        // Decodes the words once ahead of the main loop, just to reserve room for one bar per
        // sounding note-on.
        const auto isSoundingNoteOn = [](const PlayedMessage& played) {
            const std::optional<ChannelMessage> message = channelMessageFromWord(played.word);
            return message && message->isNoteOn() && message->data2 > 0;
        };
        bars.bars.reserve(
            static_cast<size_t>(std::count_if(run.messages.begin(), run.messages.end(), isSoundingNoteOn)));
    }
    for (const PlayedMessage& played : run.messages) {
        const uint64_t tick = plan.tickAt(played.time);
        const std::optional<ChannelMessage> message = channelMessageFromWord(played.word);
        if (!message) {
            // The track's size at this moment is the number of messages before the word, which
            // eachRow compares with its index.
            listing.notMidi.push_back(NotMidiWord{listing.track.messages.size(), played.time, tick, played.word});
            ++listing.leftOut;
            continue;
        }
        // The track and `times` grow together, so that one index finds a message and its time in
        // both.
        listing.track.messages.push_back(smf::TimedMessage{tick, *message});
        listing.times.push_back(played.time);
        if (message->isNoteOn() || message->isNoteOff()) {
            // A note-on of velocity 0 gets the same false as a note-off, so it does not start a
            // bar.
            bars.add(TimedNoteMessage{played.time / sampleRate, message->channel(), message->data1,
                                      message->isNoteOn() && message->data2 > 0});
        }
    }
    listing.bars = std::move(bars.bars);
    listing.stillSounding = bars.stillSounding();
    return listing;
}

}  // namespace vargo
