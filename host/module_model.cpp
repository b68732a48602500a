/*
 * Builds a model in steps, each of which must hold before the next is tried: load the file, read
 * its properties, create a probe instance, read its pins. A failed step returns through stopped()
 * with a fault and no model. The pin lookups then work on the stored list and need no instance.
 */
#include "module_model.h"

#include "guarded_records.h"
#include "host_instance.h"
#include "quoted_text.h"
#include "unclosed_instances.h"

namespace host {
namespace {

ModelLoad stopped(std::string fault) {
    ModelLoad load;
    load.fault = std::move(fault);
    return load;
}

}  // namespace

const PinDescription* ModuleModel::hostPin(const std::string& name, int32_t datatype) const {
    return findHostPin(pins, name, datatype);
}

const PinDescription* ModuleModel::declaredPin(const std::string& name) const {
    for (const PinDescription& pin : pins) {
        if (pin.name == name) {
            return &pin;
        }
    }
    return nullptr;
}

ModelLoad loadModuleModel(const std::string& path) {
    auto model = std::make_unique<ModuleModel>();
    ModuleFileLoad file = ModuleFile::load(path, false);
    if (file.file == nullptr) {
        return stopped(std::move(file.fault));
    }
    model->file = std::move(file.file);
    model->properties = readModuleProperties(model->entries(), 0);
    // The fault is checked before the answer and the version, since a record written out of bounds
    // makes neither worth reporting.
    if (!model->properties.fault.empty()) {
        return stopped("not a sound module: " + model->properties.fault);
    }
    if (model->properties.answer == 0) {
        return stopped("not a module of this interface: getModuleProperties refuses module 0");
    }
    if (model->properties.interfaceVersion != SEInterfaceVersion) {
        return stopped("not a module of this interface: it reports interface version " +
                       std::to_string(model->properties.interfaceVersion) + ", not " +
                       std::to_string(SEInterfaceVersion));
    }
    // Declared after the model, so it is destroyed first: the instance is closed while its library
    // is still loaded.
    HostInstance probe(model->entries());
    if (!probe.created()) {
        return stopped("not a usable module: makeModule refuses to create an instance");
    }
    if (probe.block()->magic != SEHostBlockMagic) {
        // Read before abandon(), after which the probe no longer has the block. Abandoning also
        // keeps the probe's destructor from sending a close to an instance that has already
        // misbehaved.
        const int32_t magic = probe.block()->magic;
        leaveUnclosed(probe.abandon());
        return stopped("not a module of this interface: its instance block has the magic " + hexWord(magic) +
                       ", not " + hexWord(SEHostBlockMagic));
    }
    PinReading reading = readPinDescriptions(probe);
    if (!reading.fault.empty()) {
        leaveUnclosed(probe.abandon());
        return stopped("not a sound module: " + reading.fault);
    }
    model->pins = std::move(reading.pins);
    ModelLoad load;
    load.model = std::move(model);
    return load;
}

}  // namespace host
