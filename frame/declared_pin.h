// describePin from a module's table of pin declarations (its pins header).
#pragma once

#include "pin_declaration.h"
#include "se_records.h"

// Writes `declaration` and the module's `variable` for the pin into `info`,
// leaving every field the pin does not have as the caller cleared it.
inline void writeDeclaredPin(const PinDeclaration& declaration, void* variable, SEPinInfo* info) noexcept {
    info->direction = declaration.direction;
    info->datatype = declaration.datatype;
    info->name = declaration.name;
    if (declaration.defaultValue != nullptr) {
        info->defaultValue = declaration.defaultValue;
    }
    if (declaration.extra != nullptr) {
        info->extra = declaration.extra;
    }
    if (declaration.flags != 0) {
        info->flags = declaration.flags;
    }
    if (variable != nullptr) {
        info->variable = variable;
    }
}

// A whole describePin from a module's table: writes declaration `index` with
// its variable and answers true, or answers false and writes nothing for an
// index outside the table, negative ones too.
template <size_t count>
bool describeDeclaredPin(const PinDeclaration (&declarations)[count], void* const (&variables)[count], int32_t index,
                         SEPinInfo* info) noexcept {
    if (index < 0 || static_cast<size_t>(index) >= count) {
        return false;
    }
    writeDeclaredPin(declarations[index], variables[index], info);
    return true;
}
