// Loading a note file into the shared sequence when the file-name pin changes.
#include <cstdint>
#include <utility>

#include "diagnostics_log.h"
#include "module_identity.h"
#include "note_source.h"
#include "player_module.h"
#include "player_state.h"

void Module::pinStatusChanged(SEPin*) {
    // Only a change of the file-name pin loads; the frame shows
    // PinStatusUpdated on it just for the length of the notice.
    const SEPin* fileNamePin = pin(player_pins::playFile);
    if (fileNamePin == nullptr || fileNamePin->status != PinStatusUpdated) {
        return;
    }
    hostCall(HostOpGetPinText, player_pins::playFile, static_cast<int32_t>(fixedTextSize), playing::playFileText,
             0.0f);
    terminateFixedText(playing::playFileText);
    if (diagnoseOn != 0) {
        writeDiagnosticsLine("%s\n", playing::playFileText);
    }
    copyFixedText(playing::playFilePath, playing::playFileText);
    loadNoteFile();
}

// A file that cannot be opened, is no regular file, is too long for flang or
// finds no memory leaves the sequence loaded before in force, position
// included, and writes no loader lines.
void Module::loadNoteFile() noexcept {
    playing::NoteFileContents contents;
    if (!playing::takeNoteFile(playing::playFilePath, contents)) {
        return;
    }
    std::unique_ptr<int8_t[]> replaced = std::move(playing::shared.noteBuffer);
    playing::shared.noteBuffer = std::move(contents.buffer);
    playing::shared.flang = contents.length + 1;
    // An empty file wraps to emptySequence, which never plays.
    playing::shared.last_take = static_cast<uint32_t>(contents.stored) - 1u;
    playing::shared.playPosition = 0;
    playing::releaseNoteBuffer(std::move(replaced));
    if (diagnoseOn != 0) {
        writeDiagnosticsLine("%s _fileno flang = %d \n", nameBuffer, static_cast<int>(playing::shared.flang));
        writeDiagnosticsLine("%s last_take= %d \n", nameBuffer, static_cast<int>(playing::shared.last_take));
    }
}
