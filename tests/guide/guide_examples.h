// The examples of the guide for musicians: in its code blocks, a line that
// starts with the prompt is a vargo command, and the lines after it, up to
// the next prompt or the end of the block, are what it prints.
#pragma once

#include <string>
#include <vector>

namespace guide_tests {

// The guide's command prompt: the folder the release zip unpacks into, on
// drive C:.
constexpr const char* prompt = "C:\\vargo-modules-1.0> ";

struct GuideExample {
    int line = 0;             // of the command in the guide, counted from 1
    std::string command;      // as the guide shows it, without the prompt
    std::vector<std::string> words;  // split at blanks; double quotes group
    std::string shown;        // what the guide shows it printing
};

std::vector<GuideExample> examplesIn(const std::string& markdown);

// The guide's table of the loop rule: for each setting of loopit, step_from
// and step_to, the note positions that a number of kicks play.
constexpr const char* loopTableHeader = "| loopit | step_from | step_to | positions played by ";

struct LoopRow {
    int line = 0;
    bool loop = false;
    int stepFrom = 0;
    int stepTo = 0;
    std::vector<int> positions;
};

struct LoopTable {
    int kicks = 0;
    std::vector<LoopRow> rows;
};

// Throws std::invalid_argument naming the line of a row it cannot read.
LoopTable loopTableIn(const std::string& markdown);

// The text with backslashes as forward slashes and CR LF as line feeds, so
// that one guide reads the same on every system.
std::string withForwardSlashes(std::string text);

}  // namespace guide_tests
