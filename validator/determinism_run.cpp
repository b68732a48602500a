/*
 * Plays random sequences on a module and records the results as text lines that two runs can be
 * compared by. runDeterminismRecording moves into a folder of its own and hands a TranscriptWatch
 * to the sequences, which collects the MIDI lines step by step. The files found in that folder are
 * appended after them, and the whole is written to the request's output path.
 */
#include "determinism_run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "random_sequences.h"

namespace validator {
namespace {

namespace fs = std::filesystem;

class TranscriptWatch : public SequenceWatch {
public:
    std::string afterStep(int32_t round, int32_t step, const std::vector<host::SentMidi>& sent) override {
        for (const host::SentMidi& midi : sent) {
            // Four int values of at most 11 characters and eight hex digits make a line of at most
            // 91 characters, so nothing is cut off.
            char line[128];
            std::snprintf(line, sizeof line, "round %d, step %d: MIDI 0x%08x on pin %d at time %d", round, step,
                          static_cast<unsigned>(midi.message), midi.pin, midi.time);
            lines.emplace_back(line);
        }
        return "";
    }

    std::vector<std::string> lines;
};

std::string hexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xe9 is negative and would index before the table;
        // the cast prevents that. 0x3c gives digits 3 and c.
        hex += digits[static_cast<unsigned char>(byte) >> 4];
        hex += digits[static_cast<unsigned char>(byte) & 15];
    }
    return hex;
}

// "file notes.vargo, 3 bytes: 3c3e40" for each file, in name order.
std::vector<std::string> fileLines(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order, so unsorted lists could differ between runs that
    // wrote the same files.
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The path is taken relative to the folder because the two runs' folders have different
        // names, which would otherwise make every file line differ.
        lines.push_back("file " + fs::relative(file, folder).generic_string() + ", " + std::to_string(bytes.size()) +
                        " bytes: " + hexBytes(bytes));
    }
    return lines;
}

// Works in another folder until it goes out of scope: a run in vargo's own
// process (--reproduce) leaves vargo where it was.
class WorkingIn {
public:
    explicit WorkingIn(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingIn() {
        std::error_code ignored;
        // The overload with an error code is used because an exception must not leave a
        // destructor.
        fs::current_path(previous_, ignored);
    }
    WorkingIn(const WorkingIn&) = delete;
    WorkingIn& operator=(const WorkingIn&) = delete;

private:
    fs::path previous_;
};

}  // namespace

CheckOutcome runDeterminismRecording(const ChildRequest& request, ChildProgress& progress) {
    const fs::path folder = fs::path(request.outputPath).replace_extension(".files");
    fs::create_directories(folder);
    // From here on relative paths start at the new folder, so outputPath must be absolute, as
    // checkDeterminism makes it.
    const WorkingIn working(folder);
    TranscriptWatch watch;
    RandomRunTotals totals;
    {
        // The context lives only in this block: the module is unloaded before the folder is read,
        // so files it finishes while unloading are recorded complete.
        CheckContext context(request.modulePath, request.seed, request.seconds, progress.trail);
        SequenceLength length;
        length.rounds = request.rounds;
        // Two runs share the requested time, so each takes half.
        length.seconds = request.seconds / 2.0;
        const std::string fault = runRandomSequences(context.entries(), context.pins(), context.random(), length,
                                                     totals, context.trail(), &watch);
        if (!fault.empty()) {
            return fail(fault);
        }
        context.trail().note("unloading the module file");
    }
    progress.roundsRun = totals.rounds;
    std::vector<std::string> lines = std::move(watch.lines);
    const std::vector<std::string> files = fileLines(folder);
    lines.insert(lines.end(), files.begin(), files.end());
    std::ofstream out(request.outputPath, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) {
        out << line << '\n';
    }
    // Closing flushes what is still buffered, so a write that fails only then is caught by the
    // test below.
    out.close();
    if (!out) {
        return fail("cannot write " + request.outputPath);
    }
    return pass(std::to_string(totals.rounds) + " rounds, " + std::to_string(totals.midiSent) + " MIDI messages");
}

}  // namespace validator
