#include "front/HandOverMessage.h"

#include <gtest/gtest.h>

namespace nirvok {
namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;

TEST(HandOverMessage, PathsArriveAsTheirExactBytes) {
    const Paths cases[] = {
        {},
        {"/a"},
        {"/with space", "/путь/файл", "/bad\xff\xfe", "/line\nbreak", "relative"},
    };
    for (const Paths& paths : cases) {
        EXPECT_EQ(unpackHandOver(packHandOver(paths)), paths) << packHandOver(paths);
    }
    EXPECT_EQ(packHandOver({"/a", "/b"}), "/a\0/b\0"s);
}

TEST(HandOverMessage, EmptyPathsAreLeftOutAndAnUnendedLastOneCounts) {
    EXPECT_EQ(unpackHandOver("\0\0/a\0\0/b\0"s), (Paths{"/a", "/b"}));
    EXPECT_EQ(unpackHandOver("/a\0/b"s), (Paths{"/a", "/b"}));
    EXPECT_EQ(unpackHandOver(packHandOver({""})), Paths{});
}

}  // namespace
}  // namespace nirvok
