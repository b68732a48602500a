/*
 * Turns requests and outcomes into text and back, for the way between the validator and a child. A
 * request is five texts, each with its length in front, followed by six numbers; an outcome is a
 * list of lines. Each decoder reads the fields in the order its encoder writes them, so the two
 * must change together.
 */
#include "child_channel.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace validator {
namespace {

// Each text as its length, a colon and its bytes, so any byte may be in it.
void putText(std::ostringstream& out, const std::string& text) { out << text.size() << ':' << text; }

// "7:loading" gives "loading" and leaves the stream at the next length; "0:" gives an empty text.
std::string takeText(std::istringstream& in) {
    size_t length = 0;
    char colon = 0;
    if (!(in >> length) || !in.get(colon) || colon != ':') {
        throw std::runtime_error("a check's request is cut short");
    }
    std::string text(length, '\0');
    if (length > 0 && !in.read(&text[0], static_cast<std::streamsize>(length))) {
        throw std::runtime_error("a check's request is cut short");
    }
    return text;
}

// The outcome is split at line ends, so a break inside the message would come back as the start of
// a detail.
std::string oneLine(std::string text) {
    for (char& character : text) {
        if (character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    return text;
}

}  // namespace

std::string encodeRequest(const ChildRequest& request) {
    std::ostringstream out;
    // 17 significant digits bring a double back unchanged; the default of six would round it.
    out.precision(17);
    for (const std::string* text : {&request.task, &request.modulePath, &request.outputPath, &request.outcomePath, &request.plugin}) {
        putText(out, *text);
    }
    out << request.seed << ' ' << request.seconds << ' ' << request.budgetSeconds << ' ' << request.rounds << ' '
        << (request.foreground ? 1 : 0) << ' ' << (request.strict ? 1 : 0);
    return out.str();
}

ChildRequest decodeRequest(const std::string& bytes) {
    std::istringstream in(bytes);
    ChildRequest request;
    for (std::string* text : {&request.task, &request.modulePath, &request.outputPath, &request.outcomePath, &request.plugin}) {
        *text = takeText(in);
    }
    int foreground = 0;
    int strict = 0;
    if (!(in >> request.seed >> request.seconds >> request.budgetSeconds >> request.rounds >> foreground >> strict)) {
        throw std::runtime_error("a check's request is cut short");
    }
    request.foreground = foreground != 0;
    request.strict = strict != 0;
    return request;
}

std::string encodeOutcome(const CheckOutcome& outcome) {
    // A Warn with the message "slow" and applies false becomes "1 elsewhere" and then "slow" on
    // the next line.
    std::string text = std::to_string(static_cast<int>(outcome.status)) + (outcome.applies ? "" : " elsewhere") +
                       "\n" + oneLine(outcome.message);
    for (const std::string& detail : outcome.details) {
        text += "\n" + oneLine(detail);
    }
    return text;
}

CheckOutcome decodeOutcome(const std::string& text) {
    CheckOutcome outcome;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    // atoi stops at the first character that is no digit, so "1 elsewhere" reads as 1.
    const int status = std::atoi(line.c_str());
    const bool known = status >= static_cast<int>(Status::Pass) && status <= static_cast<int>(Status::Skip);
    // A number outside Pass to Skip becomes Fail, so no invalid Status reaches the switches over
    // it.
    outcome.status = known ? static_cast<Status>(status) : Status::Fail;
    outcome.applies = line.find(" elsewhere") == std::string::npos;
    std::getline(in, outcome.message);
    while (std::getline(in, line)) {
        outcome.details.push_back(line);
    }
    return outcome;
}

}  // namespace validator
