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
    EXPECT_EQ(packHandOver({"/a", "/b"}), "/a\0/b\0\0"s);
    // An empty path would end the hand-over early: it is left out.
    EXPECT_EQ(unpackHandOver(packHandOver({"/a", "", "/b"})), (Paths{"/a", "/b"}));
}

// A start that gave up halfway (or a connection that only looked whether a
// window answers) hands nothing over, not even a bare "come forward".
TEST(HandOverMessage, OnlyAWholeHandOverCounts) {
    const std::string whole = packHandOver({"/a", "/b"});
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_EQ(unpackHandOver(std::string_view(whole).substr(0, cut)), std::nullopt) << cut;
    }
    EXPECT_EQ(unpackHandOver("\0"s), Paths{});
    EXPECT_EQ(unpackHandOver("/a\0\0/ignored\0\0"s), Paths{"/a"});
}

}  // namespace
}  // namespace nirvok
