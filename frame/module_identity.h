// The texts by which a library introduces itself to the host. One copy per
// loaded library; rebuilt by every getModuleProperties with index 0, never
// released, so the addresses the host receives stay valid while loaded.
#pragma once

#include <cstddef>

#include "se_records.h"

// The module name, which is also its identifier. It opens some of the
// modules' diagnostics lines.
extern char nameBuffer[100];
extern char aboutBuffer[1000];

// Builds the about text, a banner of 37-character lines each ending in a line
// feed, from the start of aboutBuffer. Never writes past the buffer.
class AboutTextBuilder {
public:
    AboutTextBuilder();

    // The banner's first five lines, the same in both modules: a frame line,
    // the three credit lines and a frame line.
    void openingLines();
    // " " followed by 36 asterisks.
    void frameLine();
    // " * " followed by `text` padded with blanks to 34 characters.
    void creditLine(const char* text);
    // A line given whole, without its line feed.
    void line(const char* text);
    // The module name as nameBuffer holds it, with a line feed added unless it
    // already ends in one.
    void nameLine();

private:
    void append(const char* text, size_t length);
    size_t length_ = 0;
};

// The thanks line both modules carry after "enjoy THE MUSIC".
extern const char* const creditThanks;

// Points the record's name and ID at nameBuffer and its about at aboutBuffer.
void pointModuleInfoAtIdentity(SEModuleInfo* info);
