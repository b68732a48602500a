/*
 * Loads a module file and takes it through the checks a host makes first, stopping at the first
 * that fails. The properties come before any instance is made, and the block's magic is checked
 * before the pins are read. Each failure returns through stopped, without a model; only the full
 * run hands one over.
 */
#include "module_model.h"

#include "guarded_records.h"
#include "host_instance.h"
#include "unclosed_instances.h"

namespace host {
namespace {

ModelLoad stopped(ModelFault fault, std::string detail = "", int32_t value = 0) {
    ModelLoad load;
    load.fault = fault;
    load.detail = std::move(detail);
    load.value = value;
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
    std::string error;
    model->file = ModuleFile::load(path, false, error);
    if (model->file == nullptr) {
        return stopped(ModelFault::NotLoaded, error);
    }
    model->properties = readModuleProperties(model->entries(), 0);
    // Tested ahead of the answer and the version, because a module that wrote outside its record
    // is reported for that whatever else it answered.
    if (model->properties.wroteOutside) {
        return stopped(ModelFault::PropertiesOverrun);
    }
    if (model->properties.answer == 0) {
        return stopped(ModelFault::PropertiesRefused);
    }
    if (model->properties.interfaceVersion != SEInterfaceVersion) {
        return stopped(ModelFault::OtherInterfaceVersion, "", model->properties.interfaceVersion);
    }
    // Declared after model, so it is destroyed first, while the library its code lives in is still
    // loaded.
    HostInstance probe(model->entries());
    if (!probe.created()) {
        return stopped(ModelFault::NoInstance);
    }
    if (probe.block()->magic != SEHostBlockMagic) {
        // Copied before abandon, which takes the instance away from probe.
        const int32_t magic = probe.block()->magic;
        leaveUnclosed(probe.abandon());
        return stopped(ModelFault::OtherMagic, "", magic);
    }
    PinReading reading = readPinDescriptions(probe);
    if (!reading.fault.empty()) {
        leaveUnclosed(probe.abandon());
        return stopped(ModelFault::PinsUnreadable, reading.fault);
    }
    model->pins = std::move(reading.pins);
    ModelLoad load;
    load.model = std::move(model);
    return load;
}

}  // namespace host
