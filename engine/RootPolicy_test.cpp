// The root policy every front end and the engine ask.
#include "engine/RootPolicy.h"

#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

TEST(rootRefusalOf, TheRootBeforeDotNamesAndNothingElse) {
    test::TempDir dir;
    test::makeDir(dir / "sub");
    const struct {
        std::string item;
        RootRefusal expected;
    } cases[] = {
        {"/", RootRefusal::rootFolder},
        {"/..", RootRefusal::rootFolder},  // both: the root is said
        {dir / "sub/../../../../../../../../..", RootRefusal::rootFolder},
        {dir / "sub/..", RootRefusal::dotName},
        {dir / "sub/.", RootRefusal::dotName},
        {dir / "sub/./", RootRefusal::dotName},
        {dir / "missing/..", RootRefusal::dotName},  // no lookup needed to refuse it
        {dir / "sub", RootRefusal::none},
        {dir / "..name", RootRefusal::none},
        {dir / "missing", RootRefusal::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rootRefusalOf(platform::Os::defaultOs(), c.item), c.expected) << c.item;
    }
}

// The engine refuses them itself, with the policy's words, before anything
// is touched, even where an external program would do the work.
TEST(rootRefusalOf, TheEngineRefusesWhatThePolicyRefuses) {
    test::TempDir dir;
    test::makeDir(dir / "sub");
    TShredder s;
    s.FileDirUseInt = false;
    s.ExtDirExe = "true";
    for (const auto& [item, said] : {std::pair{std::string("/etc/.."), "refusing to shred the root folder"},
                                     std::pair{dir / "sub/.", "refusing to shred '.' or '..'"}}) {
        s.clearLastError();
        EXPECT_EQ(s.ShredItem(item, false, true, false), ShredResult::failure) << item;
        EXPECT_EQ(s.lastError().action, said) << item;
    }
    EXPECT_TRUE(platform::Os::standard().directoryExists(dir / "sub"));
}

}  // namespace
}  // namespace nirvok
