// Any bytes into the MIDI file reader, which reads files from anywhere. A file
// it refuses must say why. A file it accepts must hold what the reader
// promises, and, written again by the writer and read back, must give the
// same messages at the same ticks, and the same tempo map wherever the
// writer's one tempo at the start can express it.
//
// Besides the sanitizers, every broken promise aborts with a message.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "standard_midi_file.h"

namespace {

using namespace vargo::smf;
using vargo::ChannelMessage;

void expectThat(bool promise, const char* what) {
    if (!promise) {
        std::fprintf(stderr, "MIDI file fuzz: broken promise: %s\n", what);
        std::abort();
    }
}

constexpr uint32_t defaultMicrosecondsPerQuarter = 500000;

// vargo prints the reader's faults on the user's terminal.
bool printable(const std::string& text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// The tempo in force from each tick on, a step only where the tempo really
// changes: the last of several changes at one tick wins, as it does for the
// messages' times. Two songs with the same steps play at the same speed.
std::vector<TempoChange> tempoSteps(const Song& song) {
    std::vector<TempoChange> steps{{0, defaultMicrosecondsPerQuarter}};
    for (const TempoChange& change : song.tempoChanges) {
        if (change.tick == steps.back().tick) {
            steps.back().microsecondsPerQuarter = change.microsecondsPerQuarter;
        } else {
            steps.push_back(change);
        }
        if (steps.size() > 1 && steps[steps.size() - 2].microsecondsPerQuarter == steps.back().microsecondsPerQuarter) {
            steps.pop_back();
        }
    }
    return steps;
}

bool sameSteps(const std::vector<TempoChange>& a, const std::vector<TempoChange>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].tick != b[i].tick || a[i].microsecondsPerQuarter != b[i].microsecondsPerQuarter) {
            return false;
        }
    }
    return true;
}

bool sameMessages(const std::vector<TimedMessage>& a, const std::vector<TimedMessage>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].tick != b[i].tick || !(a[i].message == b[i].message)) {
            return false;
        }
    }
    return true;
}

bool validDivision(const TimeDivision& division) {
    if (division.ticksPerQuarter != 0) {
        return division.ticksPerQuarter < 0x8000 && division.framesPerSecond == 0 && division.ticksPerFrame == 0;
    }
    const int frames = division.framesPerSecond;
    return (frames == 24 || frames == 25 || frames == 29 || frames == 30) && division.ticksPerFrame > 0 &&
           division.ticksPerFrame < 256;
}

bool validMessage(const ChannelMessage& message) {
    if (message.status < 0x80 || message.status > 0xEF || message.data1 > 0x7F || message.data2 > 0x7F) {
        return false;
    }
    if (vargo::channelMessageDataLength(message.status) == 1 && message.data2 != 0) {
        return false;
    }
    const auto word = vargo::channelMessageFromWord(vargo::toMessageWord(message));
    return word && *word == message;
}

void checkAcceptedSong(const Song& song) {
    expectThat(song.format == 0 || song.format == 1, "an accepted file is of format 0 or 1");
    expectThat(song.trackCount >= 1 && song.trackCount <= 0xFFFF, "an accepted file has 1 to 65535 tracks");
    expectThat(song.format == 1 || song.trackCount == 1, "an accepted format 0 file has one track");
    expectThat(validDivision(song.division), "an accepted file has ticks per quarter note or a known timecode");
    for (size_t i = 0; i < song.messages.size(); ++i) {
        expectThat(validMessage(song.messages[i].message),
                   "every message read is a channel message that survives the message word");
        expectThat(i == 0 || song.messages[i - 1].tick <= song.messages[i].tick, "messages are in time order");
    }
    for (size_t i = 0; i < song.tempoChanges.size(); ++i) {
        expectThat(song.tempoChanges[i].microsecondsPerQuarter <= 0xFFFFFF, "a tempo fits its three bytes");
        expectThat(i == 0 || song.tempoChanges[i - 1].tick <= song.tempoChanges[i].tick,
                   "tempo changes are in time order");
    }
    const std::vector<double> seconds = messageSeconds(song);
    expectThat(seconds.size() == song.messages.size(), "every message has a time in seconds");
    for (size_t i = 0; i < seconds.size(); ++i) {
        expectThat(std::isfinite(seconds[i]) && seconds[i] >= 0.0, "a message's time is finite and not negative");
        expectThat(i == 0 || seconds[i - 1] <= seconds[i], "times in seconds never go back");
    }
}

// As much of a song as the writer can hold: its messages in one track, its
// ticks per quarter note when metrical (the writer's own otherwise), and the
// tempo it starts with.
TrackToWrite trackOf(const Song& song) {
    TrackToWrite track;
    if (song.division.ticksPerQuarter != 0) {
        track.ticksPerQuarter = song.division.ticksPerQuarter;
    }
    track.microsecondsPerQuarter = tempoSteps(song).front().microsecondsPerQuarter;
    track.messages = song.messages;
    track.endTick = song.messages.empty() ? 0 : song.messages.back().tick;
    return track;
}

bool gapsFit(const std::vector<TimedMessage>& messages) {
    uint64_t tick = 0;
    for (const TimedMessage& timed : messages) {
        if (timed.tick - tick > maxDeltaTicks) {
            return false;
        }
        tick = timed.tick;
    }
    return true;
}

void checkWrittenAgain(const Song& song) {
    const TrackToWrite track = trackOf(song);
    std::string written;
    try {
        written = writeSong(track);
    } catch (const std::length_error&) {
        expectThat(!gapsFit(song.messages), "the writer refuses only gaps longer than a file can express");
        return;
    }
    expectThat(gapsFit(song.messages), "the writer refuses gaps longer than a file can express");

    Song again;
    std::string error;
    expectThat(readSong(written, again, error), "the reader accepts what the writer wrote");
    expectThat(again.format == 0 && again.trackCount == 1, "the writer writes one track of format 0");
    expectThat(again.division.ticksPerQuarter == track.ticksPerQuarter, "the writer keeps the ticks per quarter note");
    expectThat(sameMessages(song.messages, again.messages), "written and read back, the same messages at the same ticks");
    const std::vector<TempoChange> steps = tempoSteps(song);
    if (song.division.ticksPerQuarter != 0 && steps.size() == 1) {
        expectThat(sameSteps(steps, tempoSteps(again)), "written and read back, the same tempo map");
    }
    expectThat(writeSong(trackOf(again)) == written, "what was read back is written as the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Song song;
    std::string error;
    if (!readSong(bytes, song, error)) {
        expectThat(!error.empty(), "a refused file is refused with its fault");
        expectThat(printable(error), "the fault is told in printable text, whatever bytes the file holds");
        return 0;
    }
    checkAcceptedSong(song);
    checkWrittenAgain(song);
    return 0;
}
