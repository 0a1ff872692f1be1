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
        EXPECT_EQ(rootRefusalOf(c.item), c.expected) << c.item;
    }
}

// A folder already opened is judged by what it is, not by the path it was
// found at: the root's identity under another name is the root.
TEST(rootRefusalOf, AnOpenedFolderIsJudgedByItsIdentity) {
    test::TempDir dir;
    const auto root = platform::entryInfo("/");
    const auto own = platform::entryInfo(dir.path());
    ASSERT_TRUE(root && own);
    EXPECT_EQ(rootRefusalOf(dir.path(), &root->id), RootRefusal::rootFolder);
    EXPECT_EQ(rootRefusalOf(dir.path(), &own->id), RootRefusal::none);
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
    EXPECT_TRUE(platform::directoryExists(dir / "sub"));
}

}  // namespace
}  // namespace nirvok
