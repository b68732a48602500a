// Tables printed with their columns aligned, for listings meant to be read.
#pragma once

#include <ostream>
#include <string>
#include <vector>


namespace vargo {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> headings);

    // A row with one cell per heading; missing cells print empty.
    void addRow(std::vector<std::string> cells);
    bool empty() const { return rows_.empty(); }

    // Left-aligned columns two blanks apart, a line of dashes under the
    // headings, no trailing blanks. `indent` opens every line.
    void print(std::ostream& out, const std::string& indent = "") const;

private:
    std::vector<std::string> headings_;
    std::vector<std::vector<std::string>> rows_;
};

// A module name as it reads in a sentence: without the line feed the
// player's name ends in.
std::string nameInSentence(const std::string& name);

// "1 note", "2 notes": the count with the word for one or for many.
std::string counted(long long count, const char* one, const char* many);

// `value` with `decimals` digits after the point: fixedPoint(0.5, 3) is
// "0.500".
std::string fixedPoint(double value, int decimals);

}  // namespace vargo
