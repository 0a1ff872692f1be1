#include "fswalk/KVXFileIterator_U.h"

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "sys/platform/FaultOs.h"
#include "tests/support/ScopedChdir.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Paths = std::vector<std::string>;

struct Options {
    bool recurse = false;
    bool dirNames = false;
    bool omit = false;
    bool hidden = false;
    bool sorted = true;
    std::string mask = "*.*";
};

Paths walk(const std::string& directory, const Options& o) {
    TKVXFileIterator it;
    it.SetDirectory(directory);
    it.SetFileMask(o.mask);
    it.RecurseSubDirs = o.recurse;
    it.IncludeDirNames = o.dirNames;
    it.OmitStartDirPrefix = o.omit;
    it.IncludeHiddenDirs = o.hidden;
    it.SetSorted(o.sorted);
    it.Reset();
    Paths out;
    for (std::string p = it.Next(); !p.empty(); p = it.Next()) {
        out.push_back(p);
        if (out.size() > 1000) {
            ADD_FAILURE() << "walk does not end";
            break;
        }
    }
    EXPECT_EQ(it.Next(), "");
    return out;
}

Paths sorted(Paths p) {
    std::sort(p.begin(), p.end());
    return p;
}

// T holding files x and y and subfolder S holding z: the folder example.
class FileTree : public ::testing::Test {
protected:
    void SetUp() override {
        T = dir / "T";
        test::makeDir(dir / "T/S");
        test::writeFile(dir / "T/x", "1");
        test::writeFile(dir / "T/y", "2");
        test::writeFile(dir / "T/S/z", "3");
    }
    test::TempDir dir;
    std::string T;
};

TEST_F(FileTree, ExampleWithAndWithoutTheStartPrefix) {
    EXPECT_EQ(walk(T, {.recurse = true}), (Paths{T + "/x", T + "/y", T + "/S/z"}));
    EXPECT_EQ(walk(T, {.recurse = true, .omit = true}), (Paths{"x", "y", "S/z"}));
    EXPECT_EQ(walk(T + "/", {.recurse = true, .omit = true}), (Paths{"x", "y", "S/z"}));
    test::ScopedChdir cd(T);
    EXPECT_EQ(walk(".", {.recurse = true}), (Paths{"./x", "./y", "./S/z"}));
    EXPECT_EQ(walk(".", {.recurse = true, .omit = true}), (Paths{"x", "y", "S/z"}));
}

TEST_F(FileTree, EntriesOfOneFolderWithFolderNames) {
    test::writeFile(T + "/.hidden", "");
    test::makeDir(T + "/.dot");
    test::writeFile(T + "/.dot/inside", "");
    EXPECT_EQ(walk(T, {.dirNames = true}),
              (Paths{T + "/.dot", T + "/.hidden", T + "/S", T + "/x", T + "/y"}));
}

TEST_F(FileTree, RecursionSkipsHiddenFoldersUnlessAdmitted) {
    test::writeFile(T + "/.hidden", "");
    test::makeDir(T + "/.dot/deeper");
    test::writeFile(T + "/.dot/inside", "");
    test::writeFile(T + "/.dot/deeper/deepest", "");
    const Paths plain = {T + "/.hidden", T + "/S/z", T + "/x", T + "/y"};
    EXPECT_EQ(sorted(walk(T, {.recurse = true})), plain);
    Paths all = plain;
    all.insert(all.end(), {T + "/.dot/inside", T + "/.dot/deeper/deepest"});
    EXPECT_EQ(sorted(walk(T, {.recurse = true, .hidden = true})), sorted(all));
}

TEST_F(FileTree, MaskSelectsEntriesWhileEveryFolderIsWalked) {
    test::writeFile(T + "/a.txt", "");
    test::writeFile(T + "/S/b.txt", "");
    test::makeDir(T + "/S/deep.dir");
    test::writeFile(T + "/S/deep.dir/c.txt", "");
    EXPECT_EQ(walk(T, {.recurse = true, .mask = "*.txt"}),
              (Paths{T + "/a.txt", T + "/S/b.txt", T + "/S/deep.dir/c.txt"}));
}

TEST_F(FileTree, MaskWithAFolderPartSetsTheDirectory) {
    test::writeFile(T + "/a.txt", "");
    TKVXFileIterator it;
    it.SetFileMask(T + "/*.txt");
    EXPECT_EQ(it.Directory(), T + "/");
    EXPECT_EQ(it.FileMask(), "*.txt");
    EXPECT_EQ(it.Next(), T + "/a.txt");
    EXPECT_EQ(it.Next(), "");
}

TEST_F(FileTree, LinksAreEntriesAndAreNeverWalkedThrough) {
    test::TempDir outside;
    test::writeFile(outside / "secret", "keep");
    test::makeSymlink(outside.path(), T + "/linkdir");
    test::makeSymlink(outside / "secret", T + "/linkfile");
    EXPECT_EQ(sorted(walk(T, {.recurse = true})),
              sorted({T + "/linkdir", T + "/linkfile", T + "/S/z", T + "/x", T + "/y"}));
    // The start folder itself given as a link is not entered.
    EXPECT_EQ(walk(T + "/linkdir", {.recurse = true}), Paths{});
}

TEST_F(FileTree, EachEntryMayBeDeletedBeforeTheNext) {
    TKVXFileIterator it;
    it.SetDirectory(T);
    it.RecurseSubDirs = true;
    it.Reset();
    int count = 0;
    for (std::string p = it.Next(); !p.empty(); p = it.Next()) {
        EXPECT_EQ(::unlink(p.c_str()), 0) << p;
        ++count;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(test::listNames(T), Paths{"S"});
}

TEST(TKVXFileIterator, SortedIgnoresCaseAndSortsInPlace) {
    test::TempDir dir;
    for (const char* n : {"B.txt", "a.txt", "C.txt"}) {
        test::writeFile(dir / n, "");
    }
    EXPECT_EQ(walk(dir.path(), {.omit = true}), (Paths{"a.txt", "B.txt", "C.txt"}));
    TKVXFileIterator it;
    it.SetDirectory(dir.path());
    it.OmitStartDirPrefix = true;
    it.Reset();
    it.SetSorted(true);  // a list already read is sorted at once
    EXPECT_EQ(it.Next(), "a.txt");
}

TEST(TKVXFileIterator, EmptyOrMissingDirectoryGivesNothing) {
    test::TempDir dir;
    EXPECT_EQ(walk("", {.recurse = true}), Paths{});
    EXPECT_EQ(walk(dir / "missing", {.recurse = true}), Paths{});
    TKVXFileIterator fresh;
    EXPECT_EQ(fresh.Directory(), ".");
    EXPECT_EQ(fresh.FileMask(), "*.*");
    EXPECT_EQ(fresh.Next(), "");  // no walk runs until Reset
}

TEST_F(FileTree, DepthIsNotBoundByPathMaxAndEachEntryComesWithItsFolder) {
    const auto chain = test::makeDeepChain(T, 20, 250, "bottom", "b");
    TKVXFileIterator it;
    it.SetDirectory(T);
    it.RecurseSubDirs = true;
    it.IncludeHiddenDirs = true;
    it.Reset();
    std::string deepest;
    for (std::string p = it.Next(); !p.empty(); p = it.Next()) {
        // The entry is reached through the handle, never by its path.
        platform::EntryInfo info;
        ASSERT_FALSE(it.currentFolder().statAt(it.currentName(), info)) << p;
        EXPECT_EQ(platform::namePart(p), it.currentName());
        deepest = p.size() > deepest.size() ? p : deepest;
    }
    EXPECT_TRUE(it.error().empty()) << it.error().path;
    EXPECT_GT(deepest.size(), 4096u);
    EXPECT_TRUE(deepest.ends_with(platform::joinPath(chain.back(), "bottom")));
}

TEST_F(FileTree, AFolderThatCannotBeEnteredIsTheErrorAndTheWalkGoesOn) {
    test::makeDir(dir / "T/R");
    test::writeFile(dir / "T/R/r", "4");
    platform::FaultOs faults;
    TKVXFileIterator it(faults);
    Paths got;
    {
        faults.setHook(platform::FaultOs::failCall(platform::Call::openFolder, "S", EACCES));
        it.SetDirectory(T);
        it.RecurseSubDirs = true;
        it.Reset();
        for (std::string p = it.Next(); !p.empty(); p = it.Next()) {
            got.push_back(p);
        }
        faults.setHook({});
    }
    EXPECT_EQ(sorted(got), (Paths{T + "/R/r", T + "/x", T + "/y"}));
    EXPECT_EQ(it.error().path, T + "/S");
    EXPECT_EQ(it.error().code, std::errc::permission_denied);
}

}  // namespace
}  // namespace nirvok
