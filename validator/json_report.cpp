/*
 * Builds the JSON text by appending to one string in three nested loops: the modules, their
 * checks, and each check's details. Every string value passes through quoted and every duration
 * through number. A comma goes before each element but the first, which leaves empty lists valid
 * without a case of their own.
 */
#include "json_report.h"

#include <cstdio>

namespace validator {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char character : text) {
        // A char may be signed, and then a byte such as 0xE9 would be negative; as unsigned it is
        // 233 and prints as four hex digits, 00e9.
        const unsigned char byte = static_cast<unsigned char>(character);
        switch (character) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte >= 0x80) {
                // Bytes of the module's texts, which need be no UTF-8.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += character;
            }
        }
    }
    return out + "\"";
}

// Rounds to three decimals, so 1.2346 gives 1.235.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

std::string jsonReport(const std::vector<ModuleReport>& reports, double seconds, int exitStatus) {
    std::string out = "{\n  \"exit_status\": " + std::to_string(exitStatus) + ",\n  \"seconds\": " + number(seconds) +
                      ",\n  \"modules\": [";
    for (size_t m = 0; m < reports.size(); ++m) {
        const ModuleReport& report = reports[m];
        out += std::string(m == 0 ? "" : ",") + "\n    {\n      \"path\": " + quoted(report.path) +
               ",\n      \"seed\": " + std::to_string(report.seed) + ",\n      \"checks\": [";
        for (size_t c = 0; c < report.checks.size(); ++c) {
            const CheckResult& check = report.checks[c];
            out += std::string(c == 0 ? "" : ",") + "\n        {\"name\": " + quoted(check.name) +
                   ", \"status\": " + quoted(statusName(check.outcome.status)) +
                   ", \"message\": " + quoted(check.outcome.message) + ", \"seconds\": " + number(check.seconds) +
                   ", \"details\": [";
            for (size_t d = 0; d < check.outcome.details.size(); ++d) {
                out += std::string(d == 0 ? "" : ", ") + quoted(check.outcome.details[d]);
            }
            out += "]}";
        }
        out += "\n      ]\n    }";
    }
    return out + "\n  ]\n}\n";
}

}  // namespace validator
