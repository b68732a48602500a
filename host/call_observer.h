// Watching a host instance: every call the host makes into the module, from
// its start to its end, and every request the module makes of the host, with
// the call it arrived in. The validator's checks, vargo and the tests all
// watch instances through this one interface.
#pragma once

#include <cstdint>

#include "se_records.h"

namespace host {

class HostInstance;

// Which of the module's entries a call goes through.
enum class CallEntry { MakeModule, Dispatcher, Process, Event };

// What a call is, as the real-time rules see it: a process call, a MIDI
// event (midiIn), or any other call.
enum class CallKind { Process, MidiIn, Other };

struct HostCall {
    HostInstance* instance = nullptr;
    CallEntry entry = CallEntry::MakeModule;
    CallKind kind = CallKind::Other;
    int32_t code = 0;   // the dispatcher's opcode, or the event's type
    int32_t index = 0;  // the dispatcher's index, the process call's offset, or an EventPinStatus's pin
    // The record the host lends for the call and may reuse once it ends: the
    // dispatcher's pointer argument, or the SEHostEvent of an event.
    const void* record = nullptr;
    // What the code driving the host says the call is for (CallLabel), and
    // where in its run: "process, KICK rising", round 3, step 17.
    const char* action = "";
    int32_t round = 0;
    int32_t step = 0;
};

// One request through the host callback, as the host answered it.
struct HostRequest {
    int32_t opcode = 0;
    int32_t index = 0;
    int32_t value = 0;
    void* pointer = nullptr;
    SEPointerSized answer = 0;
};

class CallObserver {
public:
    virtual void beforeCall(const HostCall& /*call*/) {}
    virtual void afterCall(const HostCall& /*call*/) {}
    // After the host answered a request of the observed instance. `during` is
    // the call into a module that this thread was making when the request
    // arrived (that of another instance, maybe), or null when it arrived
    // outside every call of the host.
    virtual void requestAnswered(const HostRequest& /*request*/, const HostCall* /*during*/) {}

protected:
    ~CallObserver() = default;
};

// Labels every call this thread makes into a module while it lives, for the
// observers: what the call is for and where in a run it comes. Labels nest;
// the innermost one counts. The action text must outlive the label.
class CallLabel {
public:
    explicit CallLabel(const char* action, int32_t round = 0, int32_t step = 0);
    ~CallLabel();
    CallLabel(const CallLabel&) = delete;
    CallLabel& operator=(const CallLabel&) = delete;

    static const CallLabel* current();
    const char* action() const { return action_; }
    int32_t round() const { return round_; }
    int32_t step() const { return step_; }

private:
    const char* action_;
    int32_t round_;
    int32_t step_;
    const CallLabel* outer_;
};

}  // namespace host
