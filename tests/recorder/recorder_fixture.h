// A fresh copy of the recorder library in a scratch working folder, with
// helpers that play the host's part.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host_instance.h"
#include "module_properties.h"
#include "module_signals.h"
#include "recorder_pins.h"
#include "module_under_test.h"
#include "test_folder.h"



class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = testing_support::loadFreshModule(testing_support::recorderModuleName);
        ASSERT_NE(library, nullptr);
        // A host reads the properties first, which also fills the module name.
        host::readModuleProperties(library->entries());
    }

    std::unique_ptr<host::HostInstance> openRecorder(host::InstanceOptions options = {}) {
        auto instance = std::make_unique<host::HostInstance>(library->entries(), options);
        EXPECT_TRUE(instance->created());
        instance->open();
        return instance;
    }

    // Samples REC at the start of a block.
    static void setRec(host::HostInstance& recorder, float sample) {
        recorder.setAudio(recorder_pins::rec, sample);
        recorder.process(0);
    }

    // The notes in a note file, read once the recorder has let go of it.
    std::string notesIn(const std::string& name) const { return testing_support::readFileBytes(folder.file(name)); }

    static std::string logText() { return testing_support::readDiagnosticsLog(); }

    testing_support::ScratchFolder folder;
    std::unique_ptr<host::ModuleFile> library;
};
