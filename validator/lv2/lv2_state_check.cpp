// The state check: the state saved from an instance that has run, restored
// into a fresh instance in a fresh process, gives what it gives restored
// here; every path in it went through mapPath; and a restore whose files are
// missing leaves the plug-in running, its outputs sound.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <lv2/atom/atom.h>

#include "child_process.h"
#include "lv2_checks.h"

namespace validator::lv2 {
namespace {

constexpr int64_t framesBeforeSave = 24000;
// The restored runs must agree in length and in periods(), or their outputs could not be compared.
constexpr int64_t framesAfterRestore = 24000;
const char* const sessionFolder = "state-session";
const char* const stateFile = "saved-state.txt";

const PeriodCycle& periods() {
    static const PeriodCycle cycle{{256}};
    return cycle;
}

// Worked out from the working directory of the calling process, so the child must run in the same
// one for the saved relative paths to lead to the same files.
std::string absoluteSession() { return (std::filesystem::current_path() / sessionFolder).string(); }

// A file that can't be opened reads as an empty text, which SavedState::decode() turns into an
// empty state.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh instance with `state` restored, run for framesAfterRestore frames.
OutputRecord runRestored(Lv2Context& context, const SavedState& state, const std::string& during) {
    auto instance = context.instantiate(context.settings(), ("instantiate, " + during).c_str());
    context.trail().note(("restore, " + during).c_str());
    // Restored before activate(), so that the first frame already runs with the restored state.
    // Each step is noted on the trail before it starts, so the last note names the step under way.
    instance->restore(state, absoluteSession());
    context.trail().note(("run, " + during).c_str());
    instance->activate();
    instance->runFor(framesAfterRestore, periods());
    requireSoundOutputs(*instance, during);
    return instance->output();
}

// The state with every path in it naming a file that is not there.
SavedState withMissingFiles(const SavedState& state, int& paths) {
    SavedState missing = state;
    // Counts the paths replaced, for the caller and for the names: two paths become
    // "missing-1.wav" and "missing-2.wav". Being relative, they resolve to the session folder.
    paths = 0;
    for (auto& [key, value] : missing.values) {
        if (value.type == LV2_ATOM__Path) {
            const std::string name = "missing-" + std::to_string(++paths) + ".wav";
            value.bytes.assign(name.begin(), name.end());
            // An atom:Path is a string with a terminating zero, which counts as part of its value.
            value.bytes.push_back(0);
        }
    }
    return missing;
}

}  // namespace

// The child's half of checkState(): reads the state from the request's file and leaves the output
// beside it, under the same name with ".output" added. Both sides must agree on that name.
CheckOutcome restoreStateTask(const ChildRequest& request, ChildProgress& progress) {
    Lv2Context context(request, progress);
    const SavedState state = SavedState::decode(readFile(request.outputPath));
    const OutputRecord output = runRestored(context, state, "the state restored in a fresh process");
    std::ofstream(request.outputPath + ".output", std::ios::binary | std::ios::trunc) << output.encode();
    return pass("restored");
}

// Saves from an instance that has run, restores here and then in a child, compares the two
// outputs, and last restores with file names that lead nowhere.
CheckOutcome checkState(Lv2Context& context) {
    if (!context.info().declaresState) {
        return pass("it keeps no state of its own (no state:interface): nothing to save");
    }
    std::filesystem::create_directories(sessionFolder);
    SavedState state;
    {
        // The block ends this instance's life before the restores below, so that they don't run
        // beside the one that saved.
        auto instance = context.instantiate(context.settings(), "instantiate, to save its state");
        // The Turtle's claim is held against what the loaded library really gives.
        if (!instance->hasState()) {
            return fail("declares state:interface, but its extension_data() gives none");
        }
        context.trail().note("run before the save");
        instance->activate();
        instance->runFor(framesBeforeSave, periods());
        context.trail().note("save");
        state = instance->save(absoluteSession());
        if (!instance->unmappedPaths().empty()) {
            return fail("saves a path that mapPath did not give it: " + instance->unmappedPaths().front(),
                        {"a path saved as it stands breaks when the session moves; save what abstract_path gives"});
        }
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // child opens it.
    std::ofstream(stateFile, std::ios::binary | std::ios::trunc) << state.encode();
    const OutputRecord here = runRestored(context, state, "the state restored in this process");

    // A copy of this check's own request, so the child differs only in task and file. runLv2Task()
    // must find the task's name as the inner task of a check.
    ChildRequest request = context.request();
    request.task = taskName("state-restore");
    request.outputPath = (std::filesystem::current_path() / stateFile).string();
    context.trail().note("the state restored in a fresh process");
    const ChildEnding ending = runTask(request);
    if (ending.kind != ChildEnding::Kind::Finished) {
        // An ending that is neither finished nor crashed is reported as a hang.
        return CheckOutcome{ending.kind == ChildEnding::Kind::Crashed ? Status::Crash : Status::Hang,
                            "the plug-in " + std::string(ending.kind == ChildEnding::Kind::Crashed ? "crashed" : "hung") +
                                " the host restoring its state in a fresh process " + ending.how,
                            {}};
    }
    // Tested before the output is read, since the child writes that file only on its way to a
    // pass.
    if (ending.outcome.status != Status::Pass) {
        return ending.outcome;
    }
    const OutputRecord there = OutputRecord::decode(readFile(request.outputPath + ".output"));
    const std::string difference = here.firstDifference(there, context.info());
    if (!difference.empty()) {
        return fail("its state restored in a fresh process gives other output than restored here: " + difference,
                    {"a state that holds an address, or leaves out what the output depends on, does this"});
    }
    int paths = 0;
    const SavedState missing = withMissingFiles(state, paths);
    // Without a path the state is unchanged, and a further restore would show nothing new.
    if (paths > 0) {
        runRestored(context, missing, "a restore whose files are missing");
    }
    const std::string kept = std::to_string(state.values.size()) + " values saved";
    return pass(kept + ", restored alike in a fresh process" +
                (paths > 0 ? "; with its " + std::to_string(paths) + " files missing it runs on" : ""));
}

}  // namespace validator::lv2
