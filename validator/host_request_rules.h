// Which requests the host serves in which of its calls into a module, and
// what a MIDI message's time must be. A module may ask for a pin's text
// while it is told of a pin change, but not from its process function, on
// the audio thread, where a host cannot look texts up; the pin table is
// built in ModOpOpen, so only there may it ask for pins and their buffers;
// MIDI goes out from process and events, at a time inside the current block.
#pragma once

#include <string>

#include "call_observer.h"

namespace validator {

// What is wrong with `request`, made during `call`, or empty.
std::string requestFault(const host::HostRequest& request, const host::HostCall& call);

}  // namespace validator
