/*
 * Plans a run of kicks: when each falls, where the run ends, and how a sample position maps to a
 * MIDI tick and to the beat after it. evenBeatPlan spaces the kicks by tempo, while songPlan takes
 * their times from a MIDI file. Both refuse a run that the 32-bit sample clock cannot hold before
 * they fill in the rest of the plan. The functions stored in the plan capture their values by
 * copy, so they do not depend on the options staying alive.
 */
#include "kick_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "song_file.h"
#include "song_kicks.h"
#include "text_table.h"
#include "tool_error.h"

namespace vargo {
namespace {

constexpr uint16_t evenBeatTicksPerQuarter = 480;

// The host counts samples in 32 bits, and the last block must fit too.
bool fitsTheSampleClock(double endSample, int32_t blockLength) {
    return endSample + blockLength < static_cast<double>(std::numeric_limits<int32_t>::max());
}

KickNotes kickNotesOf(const PlayOptions& options) {
    KickNotes kicks;
    // What the options leave out keeps the default that KickNotes gives it.
    if (!options.kickNotes.empty()) {
        kicks.notes = options.kickNotes;
    }
    if (options.kickChannel) {
        // The option counts channels from 1 and KickNotes from 0, so channel 10 becomes 9.
        kicks.channel = *options.kickChannel - 1;
    }
    return kicks;
}

// The most kicks of an even beat whose run, a beat beyond the last kick
// included, the sample clock and a MIDI file's delta times can count.
int64_t mostKicks(double samplesPerBeat, int32_t blockLength) {
    // With 24000 samples to a beat and blocks of 256, the clock holds 89478.47 beats. One whole
    // beat is kept for after the last kick, which leaves 89477 kicks unless the file's limit is
    // lower.
    const double clockBeats = (static_cast<double>(std::numeric_limits<int32_t>::max()) - blockLength) / samplesPerBeat;
    const double fileBeats = static_cast<double>(smf::maxDeltaTicks) / evenBeatTicksPerQuarter;
    int64_t kicks = static_cast<int64_t>(std::floor(std::min(clockBeats, fileBeats))) - 1;
    // Repeats the clock test of evenBeatPlan, so that the number offered in its message is one it
    // accepts. A division that comes out even would otherwise land on the limit itself, which the
    // test refuses.
    while (kicks > 0 && !fitsTheSampleClock(static_cast<double>(kicks + 1) * samplesPerBeat + blockLength, 0)) {
        --kicks;
    }
    // When not even one beat fits, the sum above gives -1.
    return std::max<int64_t>(kicks, 0);
}

}  // namespace

KickPlan evenBeatPlan(const PlayOptions& options, size_t noteCount) {
    if (options.loop && !options.kicks) {
        throw ToolError("--loop", "a looping sequence never plays out; say how long to play with --kicks");
    }
    // Without --kicks the run has one kick more than `noteCount`: 16 gives 17.
    const int64_t kicks = options.kicks ? *options.kicks : static_cast<int64_t>(noteCount) + 1;
    KickPlan plan;
    plan.schedule = KickSchedule(options.sampleRate, options.beatsPerMinute, options.blockLength, kicks);
    if (!plan.schedule.kicksAreSeparate()) {
        throw ToolError("--bpm", fixedPoint(options.beatsPerMinute, 1) + " beats per minute at " +
                                     fixedPoint(options.sampleRate, 0) + " Hz leave less than two blocks of " +
                                     std::to_string(options.blockLength) +
                                     " samples between kicks, so the player would not see each one");
    }
    // Counts one beat beyond the last kick and a closing block: 4 kicks of 24000 samples with
    // blocks of 256 need 5 * 24000 + 256 = 120256. Keep this in step with mostKicks.
    const double lastSample =
        static_cast<double>(kicks + 1) * plan.schedule.samplesPerBeat() + options.blockLength;
    // The block length is already in `lastSample`, hence the 0. The second test keeps the same
    // span, in ticks, within one delta time.
    if (!fitsTheSampleClock(lastSample, 0) ||
        static_cast<double>(kicks + 1) * evenBeatTicksPerQuarter > static_cast<double>(smf::maxDeltaTicks)) {
        // Without --kicks the count came from the notes, so the note file is named instead.
        throw ToolError(options.kicks ? "--kicks" : options.noteFile,
                        "playing " + std::to_string(kicks) +
                            " kicks lasts longer than the host's 32-bit sample clock or a MIDI file can count; at " +
                            fixedPoint(options.beatsPerMinute, 1) + " bpm and " + fixedPoint(options.sampleRate, 0) +
                            " Hz, " + std::to_string(mostKicks(plan.schedule.samplesPerBeat(), options.blockLength)) +
                            " kicks fit");
    }
    plan.endSample = plan.schedule.beatStart(kicks);
    plan.endsWhenSilent = !options.kicks;
    // At 120 bpm and 48000 Hz this is 0.02, a tick every 50 samples.
    const double ticksPerSample =
        options.beatsPerMinute * evenBeatTicksPerQuarter / (60.0 * options.sampleRate);
    plan.tickAt = [ticksPerSample](int64_t sample) {
        return static_cast<uint64_t>(std::llround(static_cast<double>(sample) * ticksPerSample));
    };
    const double samplesPerBeat = plan.schedule.samplesPerBeat();
    plan.beatAfter = [samplesPerBeat](int64_t sample) -> int64_t {
        return sample + static_cast<int64_t>(std::llround(samplesPerBeat));
    };
    plan.ticksPerQuarter = evenBeatTicksPerQuarter;
    plan.description = " at " + fixedPoint(options.beatsPerMinute, 1) + " bpm";
    return plan;
}

KickPlan songPlan(const PlayOptions& options) {
    KickPlan plan;
    plan.song = readSongFile(options.kicksFrom);
    const smf::Song& song = *plan.song;
    const KickNotes kickNotes = kickNotesOf(options);
    const std::vector<double> seconds = kickSeconds(song, options.kicksFrom, kickNotes);
    const smf::TempoMap tempoMap(song);
    const double songEnd = std::round(tempoMap.secondsAt(song.endTick) * options.sampleRate);
    std::vector<int64_t> starts;
    for (const double time : seconds) {
        const double sample = std::round(time * options.sampleRate);
        // Tested as a double, before the conversion to an integer. With blocks of 256 a kick must
        // lie more than 512 samples below the clock's limit.
        if (!fitsTheSampleClock(sample, 2 * options.blockLength)) {
            break;  // refused below unless --kicks ends the run before
        }
        // Stopping early leaves `starts` shorter than `seconds`, which is how the end of the song
        // is later found to be out of reach.
        starts.push_back(static_cast<int64_t>(sample));
    }
    // Without --kicks the largest count stands for no limit.
    plan.schedule = KickSchedule(starts, options.blockLength,
                                 options.kicks ? *options.kicks : std::numeric_limits<int64_t>::max());
    const int64_t kicks = plan.schedule.kickCount();
    const ToolError tooLong(options.kicksFrom, "lasts longer than the host's 32-bit sample clock counts at " +
                                                   fixedPoint(options.sampleRate, 0) +
                                                   " Hz; play a part of it with --kicks");
    // The index kicks - 1 below needs at least one kick.
    if (kicks == 0) {
        throw tooLong;
    }
    const int64_t afterLastKick = plan.schedule.pulseBlockStart(kicks - 1) + options.blockLength;
    // Once the requested kicks are all there, the rest of the song does not matter, even if it is
    // too long for the clock. With no count, or one larger than the song can fill, the whole song
    // has to fit.
    if (options.kicks && kicks == *options.kicks) {
        plan.endSample = afterLastKick;
    } else if (starts.size() < seconds.size() || !fitsTheSampleClock(songEnd, options.blockLength)) {
        throw tooLong;
    } else {
        // The last kick's block may reach past the end of the song: if it ends at 96256 and the
        // song at 96000, the run ends at 96256.
        plan.endSample = std::max(afterLastKick, static_cast<int64_t>(songEnd));
    }
    const double sampleRate = options.sampleRate;
    plan.tickAt = [tempoMap, sampleRate](int64_t sample) {
        return tempoMap.tickAt(static_cast<double>(sample) / sampleRate);
    };
    const uint16_t ticksPerQuarter = song.division.ticksPerQuarter;
    plan.beatAfter = [tempoMap, sampleRate, ticksPerQuarter](int64_t sample) -> int64_t {
        // A song timed in timecode frames has no beat: half a second, the
        // beat of MIDI's default tempo.
        if (ticksPerQuarter == 0) {
            return sample + static_cast<int64_t>(std::llround(sampleRate / 2.0));
        }
        // Steps one quarter note in ticks and converts back through the tempo map, so a tempo
        // change within the beat is counted.
        const uint64_t tick = tempoMap.tickAt(static_cast<double>(sample) / sampleRate);
        const double next = std::round(tempoMap.secondsAt(tick + ticksPerQuarter) * sampleRate);
        // Rounding on the way through ticks must not give a beat earlier than `sample`.
        return std::max(sample, static_cast<int64_t>(next));
    };
    plan.ticksPerQuarter = ticksPerQuarter;
    plan.description = ", stepped by " + describeKickNotes(kickNotes) + " in " + options.kicksFrom;
    return plan;
}

}  // namespace vargo
