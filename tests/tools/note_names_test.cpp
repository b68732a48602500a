// The names notes are listed and drawn under.
#include <gtest/gtest.h>

#include <utility>

#include "note_names.h"

namespace {

// Checks noteName at octave edges, on sharps and at both ends of the range, and expects "-" for -1
// and 128, just outside it.
TEST(NoteNames, ScientificPitchNotationWithMiddleCAsC4) {
    const std::pair<int, const char*> names[] = {{0, "C-1"},  {11, "B-1"}, {12, "C0"}, {60, "C4"}, {61, "C#4"},
                                                 {69, "A4"},  {70, "A#4"}, {127, "G9"}, {-1, "-"}, {128, "-"}};
    for (const auto& [note, name] : names) {
        EXPECT_EQ(vargo::noteName(note), name) << note;
    }
}

}  // namespace
