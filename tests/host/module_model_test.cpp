// What the host model reads of a module file: its properties once, and each
// declared pin with its host index, range and extension.
#include <gtest/gtest.h>

#include "module_model.h"
#include "player_pins.h"
#include "module_under_test.h"

namespace {

TEST(ModuleModel, ReadsThePlayersPinsWithTheirHostIndicesRangesAndExtension) {
    const host::ModelLoad load =
        host::loadModuleModel(testing_support::moduleFilePath(testing_support::playerModuleName));
    // A failed load must end the test here, since the next line dereferences the model.
    ASSERT_EQ(load.fault, "");
    const host::ModuleModel& player = *load.model;
    EXPECT_EQ(player.properties.name, "VARGO_PLAY_KICK_from_to\n");
    // Asserted, not expected: the loop and the lookups below index the pins without a check of
    // their own.
    ASSERT_EQ(player.pins.size(), static_cast<size_t>(player_pins::count));
    for (int32_t index = 0; index < player_pins::count; ++index) {
        const host::PinDescription& pin = player.pins[static_cast<size_t>(index)];
        EXPECT_EQ(pin.declarationIndex, index);
        EXPECT_EQ(pin.hostIndex, index);
        EXPECT_EQ(pin.name, player_pins::name(index));
    }
    const host::PinDescription& channel = player.pins[player_pins::channel];
    ASSERT_TRUE(channel.range.has_value());
    EXPECT_EQ(channel.range->minimum, 0);
    EXPECT_EQ(channel.range->maximum, 15);
    EXPECT_EQ(player.pins[player_pins::playFile].extension, "vargo");
    // PLAY is the counterpart: a pin that declares neither reads as an empty extension and no
    // range.
    EXPECT_EQ(player.pins[player_pins::play].extension, "");
    EXPECT_FALSE(player.pins[player_pins::play].range.has_value());
    // The addresses are compared, so the lookup must return the model's own pin and not a copy.
    // Name and type must both match: the same name asked for as an enum gives null.
    EXPECT_EQ(player.hostPin("KICK", PinTypeAudio), &player.pins[player_pins::kick]);
    EXPECT_EQ(player.hostPin("KICK", PinTypeEnum), nullptr);
}

}  // namespace
