/*
 * Scans the guide's markdown line by line and extracts its command examples and its loop table.
 * Both scanners drop a carriage return at a line's end, count lines from 1 for messages and keep
 * flags for the part of the guide they are in. examplesIn splits its commands with wordsOf, while
 * loopTableIn takes rows apart with cellsOf and numberIn. withForwardSlashes stands apart and
 * evens out texts before they are compared.
 */
#include "guide_examples.h"

#include <sstream>
#include <stdexcept>

namespace guide_tests {
namespace {

// compare cuts the range to the text's length, so a text shorter than start is simply unequal.
bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

std::vector<std::string> wordsOf(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Tells an empty quoted word from no word at all: two quotes in a row give an empty word,
    // while two blanks in a row give none.
    bool inWord = false;
    for (const char character : command) {
        if (character == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (character == ' ' && !quoted) {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += character;
            inWord = true;
        }
    }
    // The last word has no blank after it to end it.
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

// The cells of a table row "| a | b |".
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    // The row must not be empty. Without its first bar removed, the list would begin with an empty
    // cell.
    std::istringstream parts(row.substr(1));
    for (std::string cell; std::getline(parts, cell, '|');) {
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

int numberIn(const std::string& cell, int line) {
    size_t used = 0;
    const int value = std::stoi(cell, &used);
    // stoi stops at the first character that is not part of the number: "12x" uses 2 of 3
    // characters and is refused.
    if (used != cell.size()) {
        throw std::invalid_argument("line " + std::to_string(line) + ": \"" + cell + "\" is not a number");
    }
    return value;
}

}  // namespace

std::vector<GuideExample> examplesIn(const std::string& markdown) {
    std::vector<GuideExample> examples;
    std::istringstream lines(markdown);
    std::string line;
    bool inBlock = false;
    bool inExample = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Opening and closing fences look alike, so each one flips the state. It also ends the
        // example, which keeps the fence out of the shown text.
        if (startsWith(line, "```")) {
            inBlock = !inBlock;
            inExample = false;
        } else if (inBlock && startsWith(line, prompt)) {
            GuideExample example;
            example.line = number;
            example.command = line.substr(std::string(prompt).size());
            example.words = wordsOf(example.command);
            examples.push_back(example);
            inExample = true;
        } else if (inExample) {
            // getline removed the line feed. Putting it back lets a blank line count as output.
            // Lines before a block's first prompt never get here.
            examples.back().shown += line + "\n";
        }
    }
    return examples;
}

LoopTable loopTableIn(const std::string& markdown) {
    LoopTable table;
    std::istringstream lines(markdown);
    std::string line;
    bool inTable = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (startsWith(line, loopTableHeader)) {
            // Reads the number that follows the header's fixed text and ignores the rest of the
            // line. Without such a header the count stays 0.
            table.kicks = std::stoi(line.substr(std::string(loopTableHeader).size()));
            inTable = true;
        } else if (inTable && startsWith(line, "|---")) {
            // Has to be tested before the general row, or the dashes would be read as numbers.
            continue;
        } else if (inTable && startsWith(line, "|")) {
            const std::vector<std::string> cells = cellsOf(line);
            if (cells.size() < 4) {
                throw std::invalid_argument("line " + std::to_string(number) + ": a row of fewer than four cells");
            }
            LoopRow row;
            row.line = number;
            row.loop = numberIn(cells[0], number) == 1;
            row.stepFrom = numberIn(cells[1], number);
            row.stepTo = numberIn(cells[2], number);
            std::istringstream positions(cells[3]);
            for (std::string position; positions >> position;) {
                row.positions.push_back(numberIn(position, number));
            }
            table.rows.push_back(row);
        } else {
            // The first line that is not a row ends the table, so rows of other tables are passed
            // over.
            inTable = false;
        }
    }
    return table;
}

std::string withForwardSlashes(std::string text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops a carriage return only before a line feed; one standing alone is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        result += text[i] == '\\' ? '/' : text[i];
    }
    return result;
}

}  // namespace guide_tests
