/*
 * Judges one request a module made of the host against the host call it was made in. requestFault
 * first asks servedIn whether that call can serve the opcode, then checks the time of MIDI sent
 * from a process call. An empty string means no fault; otherwise the text names the request and
 * the call through requestName and callName.
 */
#include "host_request_rules.h"

#include <initializer_list>

#include "host_instance.h"

namespace validator {
namespace {

bool oneOf(int32_t opcode, std::initializer_list<int32_t> allowed) {
    for (const int32_t each : allowed) {
        if (opcode == each) {
            return true;
        }
    }
    return false;
}

// Sending MIDI, for instance, is served in process and event calls but not in dispatcher calls,
// and makeModule serves nothing.
bool servedIn(const host::HostCall& call, int32_t opcode) {
    switch (call.entry) {
    case host::CallEntry::Process:
        return oneOf(opcode, {HostOpGetBlockStartTime, HostOpSendMidi, HostOpProcessFunctionChanged});
    case host::CallEntry::Event:
        return oneOf(opcode, {HostOpGetBlockStartTime, HostOpSendMidi, HostOpGetPinText, HostOpProcessFunctionChanged});
    case host::CallEntry::Dispatcher:
        // Pin counts and buffers are served during ModOpOpen alone.
        if (call.code == ModOpOpen) {
            return oneOf(opcode, {HostOpGetBlockStartTime, HostOpGetPinCount, HostOpGetPinBuffer, HostOpGetPinText,
                                  HostOpProcessFunctionChanged});
        }
        return oneOf(opcode, {HostOpGetBlockStartTime, HostOpProcessFunctionChanged});
    case host::CallEntry::MakeModule:
        return false;
    }
    return false;
}

std::string requestName(int32_t opcode) {
    switch (opcode) {
    case HostOpGetBlockStartTime:
        return "HostOpGetBlockStartTime";
    case HostOpSendMidi:
        return "HostOpSendMidi";
    case HostOpGetPinBuffer:
        return "HostOpGetPinBuffer";
    case HostOpGetPinCount:
        return "HostOpGetPinCount";
    case HostOpGetPinText:
        return "HostOpGetPinText";
    case HostOpProcessFunctionChanged:
        return "HostOpProcessFunctionChanged";
    default:
        return "opcode " + std::to_string(opcode);
    }
}

std::string callName(const host::HostCall& call) {
    switch (call.entry) {
    case host::CallEntry::Process:
        return "its process function";
    case host::CallEntry::Event:
        return call.code == EventMidi ? "midiIn" : "an event of type " + std::to_string(call.code);
    case host::CallEntry::Dispatcher:
        return call.code == ModOpOpen ? "ModOpOpen" : "the dispatcher's opcode " + std::to_string(call.code);
    case host::CallEntry::MakeModule:
        return "makeModule";
    }
    return "a call";
}

}  // namespace

std::string requestFault(const host::HostRequest& request, const host::HostCall& call) {
    if (!servedIn(call, request.opcode)) {
        return "the module asked for " + requestName(request.opcode) + " in " + callName(call) +
               ", where the host cannot serve it";
    }
    // MIDI sent from an event call, or without a known instance, gets no time check.
    if (request.opcode == HostOpSendMidi && call.entry == host::CallEntry::Process && call.instance != nullptr) {
        // The request carries the time as a number in its pointer field.
        const int32_t time = static_cast<int32_t>(reinterpret_cast<SEPointerSized>(request.pointer));
        // The clock is taken as the block's first time, so the request must be judged before the
        // clock moves on.
        const int32_t start = call.instance->clock;
        const int32_t end = start + call.instance->blockLength();
        // The end is exclusive: with start 960 and length 96, times 960 to 1055 pass and 1056 is a
        // fault.
        if (time < start || time >= end) {
            return "the module sent MIDI at time " + std::to_string(time) + " from the block of times " +
                   std::to_string(start) + " to " + std::to_string(end - 1) + ": outside the block it was sent in";
        }
    }
    return "";
}

}  // namespace validator
