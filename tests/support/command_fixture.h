// A scratch working folder in which the tests run vargo, with the module
// files and the MIDI files they need at hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module_under_test.h"
#include "test_folder.h"
#include "standard_midi_file.h"
#include "vargo_runner.h"

inline std::string recorderPath() { return testing_support::moduleFilePath(testing_support::recorderModuleName); }
inline std::string playerPath() { return testing_support::moduleFilePath(testing_support::playerModuleName); }
// One of the module files built broken on purpose for these tests.
inline std::string brokenModulePath(const std::string& fault) {
    return testing_support::moduleFilePath("broken_" + fault);
}

class CommandTest : public ::testing::Test {
protected:
    // A format 0 file at 480 ticks per quarter and 120 beats per minute.
    void writeSong(const std::string& name, const std::vector<vargo::smf::TimedMessage>& messages) const {
        vargo::smf::TrackToWrite track;
        track.messages = messages;
        track.endTick = messages.empty() ? 0 : messages.back().tick;
        testing_support::writeFileBytes(folder.file(name), vargo::smf::writeSong(track));
    }

    // The channel messages of a MIDI file, read back with the project's reader.
    std::vector<vargo::smf::TimedMessage> readSong(const std::string& name) const {
        vargo::smf::Song song;
        std::string error;
        EXPECT_TRUE(vargo::smf::readSong(testing_support::readFileBytes(folder.file(name)), song, error)) << error;
        return song.messages;
    }

    std::string fileBytes(const std::string& name) const { return testing_support::readFileBytes(folder.file(name)); }
    void writeFile(const std::string& name, const std::string& bytes) const {
        testing_support::writeFileBytes(folder.file(name), bytes);
    }

    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            names.push_back(std::filesystem::relative(entry.path(), folder.path()).generic_string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testing_support::ScratchFolder folder;
};

inline vargo::smf::TimedMessage at(uint64_t tick, uint8_t status, uint8_t data1, uint8_t data2 = 0) {
    return vargo::smf::TimedMessage{tick, vargo::ChannelMessage{status, data1, data2}};
}
