/*
 * Collects rows as text and prints them only once all are in, since a column is as wide as its
 * longest cell. Beside the table stand small helpers that word names, counts and numbers.
 */
#include "text_table.h"

#include <algorithm>
#include <cstdio>

namespace vargo {

TextTable::TextTable(std::vector<std::string> headings) : headings_(std::move(headings)) {}

void TextTable::addRow(std::vector<std::string> cells) {
    // Extra cells are cut and missing ones added, so a row is never longer than `widths` when
    // print indexes it by column.
    cells.resize(headings_.size());
    rows_.push_back(std::move(cells));
}

void TextTable::print(std::ostream& out, const std::string& indent) const {
    std::vector<size_t> widths;
    for (const std::string& heading : headings_) {
        widths.push_back(heading.size());
    }
    for (const auto& row : rows_) {
        for (size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    const auto printLine = [&](const std::vector<std::string>& cells) {
        std::string line = indent;
        for (size_t column = 0; column < cells.size(); ++column) {
            line += cells[column];
            if (column + 1 < cells.size()) {
                // A cell of 5 bytes in a column 8 wide is followed by 8 - 5 + 2 = 5 blanks.
                line += std::string(widths[column] - cells[column].size() + 2, ' ');
            }
        }
        // For a line of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    };
    printLine(headings_);
    std::vector<std::string> rule;
    for (size_t width : widths) {
        rule.push_back(std::string(width, '-'));
    }
    printLine(rule);
    for (const auto& row : rows_) {
        printLine(row);
    }
}

std::string nameInSentence(const std::string& name) {
    std::string trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) {
        trimmed.pop_back();
    }
    return trimmed;
}

std::string counted(long long count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

// As a stream with std::fixed writes it, in the C locale the tools keep;
// snprintf, since a long play formats millions of them.
std::string fixedPoint(double value, int decimals) {
    // The largest double has 309 digits before the point, so up to 88 decimals fit beside sign,
    // point and terminator; snprintf cuts off what goes beyond.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace vargo
