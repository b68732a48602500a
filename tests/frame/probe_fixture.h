// Drives the probe module through the real entry points with the test host.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host_instance.h"
#include "probe_module.h"

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override { probe::reset(); }
    void TearDown() override { probe::reset(); }

    static host::ModuleEntries probeEntries() { return host::ModuleEntries{&getModuleProperties, &makeModule}; }

    std::unique_ptr<host::HostInstance> makeInstance(host::InstanceOptions options = {}) {
        auto instance = std::make_unique<host::HostInstance>(probeEntries(), options);
        EXPECT_TRUE(instance->created());
        return instance;
    }

    static probe::Module& probeOf(const host::HostInstance& instance) {
        return *static_cast<probe::Module*>(instance.block()->module);
    }

    // Declares `count` pins of one kind.
    static void declare(int count, probe::DeclaredPin pin = {}) {
        probe::declaredPins.assign(static_cast<size_t>(count), pin);
    }
};
