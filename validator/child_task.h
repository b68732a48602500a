// The outcome of a check as it crosses from the child to the validator.
#pragma once

#include "check.h"
#include "child_channel.h"

namespace validator {

void writeOutcome(ChildChannel& channel, const CheckOutcome& outcome);
CheckOutcome readOutcome(const ChildChannel& channel);

// Copies `text` into a fixed field of the channel; false when it does not fit.
template <size_t size>
bool copyInto(char (&field)[size], const std::string& text) {
    if (text.size() >= size) {
        return false;
    }
    text.copy(field, text.size());
    field[text.size()] = '\0';
    return true;
}

}  // namespace validator
