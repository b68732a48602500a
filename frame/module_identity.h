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

// The credit lines both modules carry, 34 characters at most each.
extern const char* const creditDateAndPlace;
extern const char* const creditMaker;
extern const char* const creditAuthor;
extern const char* const creditThanks;

// Points the record's name and ID at nameBuffer and its about at aboutBuffer.
void pointModuleInfoAtIdentity(SEModuleInfo* info);
