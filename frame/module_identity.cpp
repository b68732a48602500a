/*
 * Lays out the about text as a starred banner in one shared buffer and hands the host the buffers'
 * addresses. Each line ends up in append, which alone moves length_ and keeps the text terminated
 * after every step. nameLine reads nameBuffer, so the name must be in place before it is called.
 */
#include "module_identity.h"

#include <algorithm>
#include <cstring>

char nameBuffer[100];
char aboutBuffer[1000];

const char* const creditThanks = "thanks to every patch maker";

namespace {
// Credit lines hold 34 characters at most.
const char* const creditDateAndPlace = "2026, composed at the workbench";
const char* const creditMaker = "a Vargo note module";
const char* const creditAuthor = "by the Vargo developers";
constexpr size_t bannerTextWidth = 36;
constexpr size_t creditTextWidth = 34;
}  // namespace

AboutTextBuilder::AboutTextBuilder() { aboutBuffer[0] = '\0'; }

void AboutTextBuilder::append(const char* text, size_t length) {
    // One byte stays reserved for the zero, so length_ stops at 999 and this subtraction cannot
    // wrap; a text that no longer fits is cut.
    const size_t room = sizeof aboutBuffer - 1 - length_;
    if (length > room) {
        length = room;
    }
    std::memcpy(aboutBuffer + length_, text, length);
    length_ += length;
    aboutBuffer[length_] = '\0';
}

void AboutTextBuilder::openingLines() {
    frameLine();
    creditLine(creditDateAndPlace);
    creditLine(creditMaker);
    creditLine(creditAuthor);
    frameLine();
}

void AboutTextBuilder::frameLine() {
    char text[1 + bannerTextWidth + 1];
    text[0] = ' ';
    std::memset(text + 1, '*', bannerTextWidth);
    text[1 + bannerTextWidth] = '\n';
    append(text, sizeof text);
}

void AboutTextBuilder::creditLine(const char* credit) {
    char text[3 + creditTextWidth + 1];
    std::memset(text, ' ', sizeof text);
    // The fill supplies the blanks around the star, and a longer credit is cut at 34 so that it
    // cannot overwrite the line feed.
    text[1] = '*';
    const size_t length = std::min(std::strlen(credit), creditTextWidth);
    std::memcpy(text + 3, credit, length);
    text[sizeof text - 1] = '\n';
    append(text, sizeof text);
}

void AboutTextBuilder::line(const char* text) {
    append(text, std::strlen(text));
    append("\n", 1);
}

void AboutTextBuilder::nameLine() {
    const size_t length = std::strlen(nameBuffer);
    append(nameBuffer, length);
    if (length == 0 || nameBuffer[length - 1] != '\n') {
        append("\n", 1);
    }
}

void pointModuleInfoAtIdentity(SEModuleInfo* info) {
    info->name = nameBuffer;
    info->id = nameBuffer;
    info->about = aboutBuffer;
}
