/*
 * Finds the host index of a pin by name, words the failures that cost the user notes, and writes
 * and reads whole note files byte for byte.
 */
#include "known_modules.h"

#include <fstream>
#include <iterator>
#include <utility>


namespace validator {

int32_t hostIndexIfNamed(const std::vector<host::PinDescription>& pins, const std::string& name) {
    const host::PinDescription* pin = host::findHostPin(pins, name);
    return pin != nullptr ? pin->hostIndex : -1;
}

int32_t hostIndexNamed(const std::vector<host::PinDescription>& pins, const std::string& name) {
    const int32_t index = hostIndexIfNamed(pins, name);
    // A missing pin comes back as -1, while 0 is a valid index.
    if (index < 0) {
        throw CheckFailure("the module declares no pin " + name + " with a host index");
    }
    return index;
}

CheckOutcome dataLoss(std::string message, std::vector<std::string> details) {
    details.insert(details.begin(), "this loses or changes the user's own notes, the worst a set can suffer");
    return fail(std::move(message), std::move(details));
}

void writeNoteFile(const std::string& name, const std::string& bytes) {
    // Binary mode keeps Windows from turning a line feed into two bytes. The temporary stream
    // closes at the end of the statement, so the file can be read as soon as this returns.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string noteFileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace validator
