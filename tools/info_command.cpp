/*
 * Writes a text report on each module named in the options. runInfo loads one module at a time and
 * hands it to printModule, which writes the module's properties, then a table of its pins, then a
 * note on channel numbering where a pin calls for one. Pin texts go through cell, which decides
 * whether they are shown bare, quoted or as a dash.
 */
#include <sstream>

#include "commands.h"
#include "loaded_module.h"
#include "pin_description.h"
#include "quoted_text.h"
#include "text_table.h"

namespace vargo {

using host::datatypeName;
using host::directionName;
using host::flagNames;
namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise compare as
// negative. Empty text passes, so cell tests for that itself.
bool isPlainText(const std::string& text) {
    for (const char character : text) {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

// A text of a pin description, from the copy taken while the module was
// asked: "-" where the module gave none.
std::string cell(const char* given, const std::string& text) {
    if (given == nullptr) {
        return "-";
    }
    // An empty text is quoted so that it stays visible in its column and distinct from a text not
    // given.
    return isPlainText(text) && !text.empty() ? text : host::quotedText(text);
}

void printModule(const LoadedModule& module, std::ostream& out) {
    const host::ModuleProperties& properties = module.properties;
    out << module.path << '\n';
    out << "  name:              " << host::shownName(properties.name) << '\n';
    out << "  identifier:        " << host::shownName(properties.id)
        << (properties.idIsName ? " (same address as the name)" : "") << '\n';
    out << "  interface version: " << properties.interfaceVersion << '\n';
    out << "  about:\n";
    // Split into lines so that each gets the indent; a final newline adds no blank line.
    std::istringstream about(properties.about);
    for (std::string line; std::getline(about, line);) {
        out << "    " << line << '\n';
    }
    out << "  pins:\n";
    TextTable table({"index", "name", "direction", "datatype", "default", "extra", "flags"});
    for (const host::PinDescription& pin : module.pins) {
        table.addRow({std::to_string(pin.declarationIndex), cell(pin.info.name, pin.name),
                      host::directionName(pin.info.direction), host::datatypeName(pin.info.datatype),
                      cell(pin.info.defaultValue, pin.defaultValue), cell(pin.info.extra, pin.extra),
                      host::flagNames(pin.info.flags)});
    }
    table.print(out, "    ");
    // The note needs the exact range 0 to 15, since its mapping would be untrue for another.
    for (const host::PinDescription& pin : module.pins) {
        // MIDI counts its channels from 1 and the channel pin from 0.
        if (pin.name == "channel" && pin.info.datatype == PinTypeEnum && pin.range && pin.range->minimum == 0 &&
            pin.range->maximum == 15) {
            out << "    channel: pin values 0 to 15 are MIDI channels 1 to 16; vargo counts channels 1 to 16 "
                   "(--channel 1 sets the pin to 0)\n";
        }
    }
}

}  // namespace

int runInfo(const InfoOptions& options, std::ostream& out) {
    bool first = true;
    for (const std::string& path : options.modules) {
        // Loaded before the separator is written, so a module that makes loadModule throw leaves
        // no stray blank line after the earlier reports.
        const LoadedModule module = loadModule(path);
        if (!first) {
            out << '\n';
        }
        printModule(module, out);
        first = false;
    }
    return 0;
}

}  // namespace vargo
