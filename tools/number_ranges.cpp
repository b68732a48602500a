/*
 * Builds CLI11 validators for numeric options. Each parses the option's text with the C library,
 * insists that the whole text was used, then tests the value; an empty result accepts it and any
 * other text is the refusal shown to the user. The range is worded once and serves both the
 * refusals and the option's help.
 */
#include "number_ranges.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vargo {
namespace {

// "1000000" rather than "1e+06", "0.5" rather than "0.500000".
std::string plain(double value) {
    // to_string writes six decimals: 0.500000 loses its zeros down to 0.5, while 1000000.000000
    // loses them and the point, where the loop stops and keeps the zeros before it.
    std::string text = std::to_string(value);
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        const bool point = text.back() == '.';
        text.pop_back();
        if (point) {
            break;
        }
    }
    return text;
}

}  // namespace

CLI::Validator wholeNumberIn(int64_t least, int64_t most) {
    const std::string range = std::to_string(least) + " to " + std::to_string(most);
    // The lambda captures copies, because the validator runs after this function has returned.
    return CLI::Validator(
        [least, most, range](std::string& text) -> std::string {
            char* end = nullptr;
            // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a
            // good number.
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            // "12x" leaves end at the x. Empty text leaves it at the terminator, as a full parse
            // does, and so needs its own test.
            if (text.empty() || *end != '\0') {
                return text + " is not a whole number; give one from " + range;
            }
            if (errno == ERANGE || value < least || value > most) {
                return text + " is outside the range " + range;
            }
            return std::string();
        },
        range);
}

std::string midiChannelProblem(long long channel) {
    if (channel == 0) {
        return "0 is no MIDI channel: vargo counts channels 1 to 16, as MIDI programs do (the player's channel pin "
               "takes one less, 0 to 15)";
    }
    return channel < 1 || channel > 16 ? std::to_string(channel) + " is no MIDI channel: channels count 1 to 16"
                                       : std::string();
}

CLI::Validator midiChannel() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            // Overflow is refused here, since the clamped value would put a number the user never
            // typed into the message.
            if (text.empty() || *end != '\0' || errno == ERANGE) {
                return text + " is no MIDI channel; give one from 1 to 16";
            }
            return midiChannelProblem(value);
        },
        "1 to 16");
}

CLI::Validator numberAbove(double floor, double most) {
    const std::string range = "above " + plain(floor) + " and up to " + plain(most);
    return CLI::Validator(
        [floor, most, range](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || std::isnan(value)) {
                return text + " is not a number; give one " + range;
            }
            // No errno test is needed for overflow: 1e999 becomes infinity, which fails against a
            // finite upper limit.
            if (!(value > floor && value <= most)) {
                return text + " is outside the range: give a number " + range;
            }
            return std::string();
        },
        range);
}

}  // namespace vargo
