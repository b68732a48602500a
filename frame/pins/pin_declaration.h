// How the two modules declare their pins, in a form that the modules' own
// describePin and every host side (the tools, tests and benchmarks) read
// alike: each module's table is written once, in its pins header.
#pragma once

#include <cstddef>
#include <cstdint>

// One declared pin as describePin reports it. A null text or zero flags is a
// field the pin does not have: describePin leaves it as the caller cleared it.
struct PinDeclaration {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* defaultValue;
    const char* extra;
    int32_t flags;
};

// Texts a module fetches from the host (its file names) and its diagnostics
// lines are held in this many bytes, the terminating zero included; it is
// the capacity a module gives the host with every text request.
constexpr size_t moduleTextCapacity = 400;
