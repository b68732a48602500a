// What vargo knows of the two modules of this system beyond the interface:
// their names, their pins by name, and how a failure of theirs that harms
// the user's takes is reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "player_pins.h"
#include "recorder_pins.h"

namespace validator {

constexpr const char* recorderName = recorder_pins::moduleName;
constexpr const char* playerName = player_pins::moduleName;

// The host index of the pin the module declares under `name`; throws
// CheckFailure when it declares none.
int32_t hostIndexNamed(const std::vector<host::PinDescription>& pins, const std::string& name);
// The same, or -1 when the module declares none.
int32_t hostIndexIfNamed(const std::vector<host::PinDescription>& pins, const std::string& name);

// A failure that loses or changes the user's notes: said to be so.
CheckOutcome dataLoss(std::string message, std::vector<std::string> details = {});

// Writes `bytes` into the file `name` in the working folder.
void writeNoteFile(const std::string& name, const std::string& bytes);
// The bytes of the file `name`, empty when there is none.
std::string noteFileBytes(const std::string& name);

}  // namespace validator
