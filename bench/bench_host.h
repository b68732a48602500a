// The benchmarks' side of the host: the module files, instances driven by
// the test host, and a callback that stands between each module and the
// test host's callback, so that what the host spends answering can be
// measured apart and left out of the module's figure.
#pragma once

#include <memory>
#include <string>

#include "host_instance.h"
#include "scratch_folder.h"

namespace bench {

// A fresh private copy of the recorder or the player module file, so that
// its module-wide state starts as at load. Exits the program when it cannot
// be loaded.
std::unique_ptr<host::ModuleFile> loadRecorder();
std::unique_ptr<host::ModuleFile> loadPlayer();

// The test host's own callback, known once the first instance was created.
extern HostCallback testHostCallback;

// An instance of `module` driven by the test host, whose module sends its
// requests to `through` instead; `through` passes them on to
// testHostCallback. Created only, not opened.
std::unique_ptr<host::HostInstance> createInstance(const host::ModuleFile& module, HostCallback through,
                                                   host::InstanceOptions options = {});

// An opened recorder instance of `recorder` that records into the note file
// `take`: OUTFILE set and REC high, sampled by one block already.
std::unique_ptr<host::HostInstance> recordingInstance(const host::ModuleFile& recorder, const std::string& take);

// The MIDI messages the test host keeps before a benchmark makes it forget
// them; it has room for them from the start, so that its record never grows
// while a benchmark is timed.
constexpr size_t sentMidiRoom = 1 << 14;

// Counts every request by opcode, then passes it on to the test host, but
// for the sending path's two requests, which it answers itself.
SEPointerSized SE_CALL countingCallback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                        void* pointer, float floatValue);
constexpr int32_t opcodeSlots = 32;
extern int64_t requestCounts[opcodeSlots];

// Replaces a file's content with `size` note bytes.
void writeNoteFile(const std::string& path, size_t size);

}  // namespace bench
