#include "front/Settings.h"

#include <gtest/gtest.h>

namespace nirvok {
namespace {

// An installed program never writes its settings into its own folder, even
// as root: only a program marked portable keeps them beside itself.
TEST(settingsPlace, BesideTheProgramOnlyWhenMarkedPortableAndWritable) {
    const struct {
        bool portable;
        bool writable;
        SettingsPlace place;
    } cases[] = {
        {false, true, SettingsPlace::userConfig},
        {false, false, SettingsPlace::userConfig},
        {true, false, SettingsPlace::userConfig},
        {true, true, SettingsPlace::besideProgram},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settingsPlace(c.portable, c.writable), c.place)
            << "portable " << c.portable << ", writable " << c.writable;
    }
}

}  // namespace
}  // namespace nirvok
