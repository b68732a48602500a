#include "vargo_report.h"

#include <cctype>
#include <sstream>

namespace lv2check_tests {

// A plug-in's report opens with "URI (seed N)"; each check's line is two
// spaces, its status in a column of five, two spaces and "name: message".
Statuses readReport(const std::string& report) {
    Statuses statuses;
    std::istringstream in(report);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ' ') {
            current = line.substr(0, line.find(" (seed "));
            statuses[current];
            continue;
        }
        if (line.size() < 10 || line.compare(0, 2, "  ") != 0 || line[2] == ' ' || line.compare(7, 2, "  ") != 0) {
            continue;
        }
        std::string status = line.substr(2, 5);
        while (!status.empty() && status.back() == ' ') {
            status.pop_back();
        }
        for (char& letter : status) {
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        }
        const size_t colon = line.find(':', 9);
        if (colon != std::string::npos && status != "all") {
            statuses[current][line.substr(9, colon - 9)] = status;
        }
    }
    return statuses;
}

}  // namespace lv2check_tests
