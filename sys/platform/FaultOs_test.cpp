/*
 * Drives a FaultOs over the standard Os in temporary folders, and checks both the error a faulted
 * call answers and what is left on disk. The main test walks allCalls() and looks up a lambda for
 * each Call in a table; the lambda makes that call on a Scene of objects opened through the
 * wrapper, while a hook fails it. The other FaultOs tests fail the second call on one entry, swap
 * a file in the middle of an open, and write through a file two folders deep. The objects are
 * opened first and faulted afterwards where setting up would otherwise meet the fault. The last
 * test stands apart: it forks to see a failed Result abort the process.
 */
#include "sys/platform/FaultOs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace nirvok::platform {
namespace {

// What a call of the table works on: a folder holding a file "f" and a
// folder "d", both opened through the wrapper.
struct Scene {
    // The hook is set on this object from outside; the rows of the table just make their call and
    // hand back its error.
    FaultOs& os;
    // For the calls that take a whole path; those on a folder go through top with a bare entry
    // name.
    std::string dir;
    Folder& top;
    // Already open on "f", so a write or truncate that slipped past its fault would show in the
    // content of "f".
    File& file;
};

using Run = std::function<std::error_code(Scene&)>;

// Turns the bytes into a string so that a mismatch in EXPECT_EQ is printed as text. The length
// comes from the vector, so zero bytes are kept.
std::string readText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// One way to make each call of the interface, of a folder and of a file.
const std::map<Call, Run>& callsOfTheInterface() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. Calls with no error to return end in an empty error_code, which the test does not
    // compare. Two rows with the same Call would not be reported: a map keeps just one of them.
    static const std::map<Call, Run> runs = {
        {Call::resolveItemPath, [](Scene& s) { return s.os.resolveItemPath(s.dir + "/f").error(); }},
        {Call::entryInfo, [](Scene& s) { return s.os.entryInfo(s.dir + "/f").error(); }},
        {Call::setReadOnly, [](Scene& s) { return s.os.setReadOnly(s.dir + "/f", true); }},
        {Call::openParentOf,
         [](Scene& s) {
             Folder parent;
             std::string name;
             return s.os.openParentOf(s.dir + "/f", parent, name);
         }},
        {Call::systemRoot, [](Scene& s) { return s.os.systemRoot().error(); }},
        {Call::readWholeFile, [](Scene& s) { return s.os.readWholeFile(s.dir + "/f", 100).error(); }},
        {Call::writeWholeFile, [](Scene& s) { return s.os.writeWholeFile(s.dir + "/new", "x"); }},
        {Call::volumeBlockSize, [](Scene& s) { return s.os.blockSize(s.dir).error(); }},
        {Call::volumeSpace, [](Scene& s) { return s.os.volumeSpace(s.dir).error(); }},
        {Call::storageFacts, [](Scene& s) { return s.os.storageFacts(s.dir + "/f").error(); }},
        {Call::mediumFacts, [](Scene& s) { return s.os.mediumFacts(s.dir + "/f").error(); }},
        {Call::scrubJournal, [](Scene& s) { return s.os.scrubJournal(s.dir); }},
        {Call::blockDeviceLength, [](Scene& s) { return s.os.blockDeviceLength(s.dir + "/f").error(); }},
        {Call::blockDeviceUsers, [](Scene& s) { return s.os.blockDeviceUsers(0).error(); }},
        {Call::mountedFileSystems, [](Scene& s) { return s.os.mountedFileSystems().error(); }},
        {Call::writeAccess, [](Scene& s) { return s.os.writeAccess(s.dir); }},
        {Call::currentUser, [](Scene& s) { return (void)s.os.currentUser(), std::error_code(); }},
        {Call::userName, [](Scene& s) { return s.os.userName(0).error(); }},
        {Call::hostName, [](Scene& s) { return s.os.hostName().error(); }},
        {Call::raiseOpenFileLimit, [](Scene& s) { return s.os.raiseOpenFileLimit(); }},
        {Call::startProgram, [](Scene& s) { return s.os.startProgram({"true"}); }},
        {Call::randomBytes,
         [](Scene& s) {
             // Left unset on purpose: the row looks at the error, not at the bytes.
             char bytes[8];
             return s.os.randomBytes(bytes, sizeof bytes);
         }},
        {Call::environmentVariable,
         [](Scene& s) { return (void)s.os.environmentVariable("HOME"), std::error_code(); }},
        {Call::setEnvironmentVariable,
         [](Scene& s) { return s.os.setEnvironmentVariable("NIRVOK_FAULT_TEST", "1"); }},
        {Call::localTimeToEpoch,
         [](Scene& s) { return s.os.localTimeToEpoch(1980, 1, 1, 0, 0, 0).error(); }},
        {Call::localTime, [](Scene& s) { return s.os.localTime(0).error(); }},
        {Call::utcTimestampNow, [](Scene& s) { return (void)s.os.utcTimestampNow(), std::error_code(); }},
        {Call::isTerminal,
         [](Scene& s) { return (void)s.os.isTerminal(Stream::error), std::error_code(); }},
        {Call::terminalColumns, [](Scene& s) { return s.os.terminalColumns(Stream::error).error(); }},
        {Call::writeAll, [](Scene& s) { return s.os.writeAll(Stream::error, "not written\n"); }},
        {Call::countInterrupts,
         [](Scene& s) { return (void)s.os.countInterrupts(), std::error_code(); }},
        {Call::compareText,
         [](Scene& s) { return (void)s.os.compareTextIgnoreCase("a", "b"), std::error_code(); }},
        {Call::decimalSeparator,
         [](Scene& s) { return (void)s.os.decimalSeparator(), std::error_code(); }},
        {Call::setAttributeWord, [](Scene& s) { return s.os.setAttributeWord(s.dir + "/f", 0x01); }},
        {Call::shortPath, [](Scene& s) { return s.os.shortPath(s.dir + "/f").error(); }},
        {Call::systemRelease, [](Scene& s) { return (void)s.os.systemRelease(), std::error_code(); }},
        {Call::userInterfaceLanguage,
         [](Scene& s) { return (void)s.os.userInterfaceLanguage(), std::error_code(); }},
        {Call::readStandardInput, [](Scene& s) { return s.os.readStandardInput(100).error(); }},
        {Call::programArguments,
         [](Scene& s) {
             // An array and not a literal, because argv needs pointers to char that may be written
             // to; the null pointer ends the list as it does for main.
             char name[] = "nirvok";
             char* argv[] = {name, nullptr};
             return (void)s.os.programArguments(1, argv), std::error_code();
         }},
        {Call::nameText, [](Scene& s) { return (void)s.os.isNameText("a"), std::error_code(); }},
        {Call::textFileContent,
         [](Scene& s) { return (void)s.os.textFileContent("a"), std::error_code(); }},
        {Call::openFolder,
         [](Scene& s) {
             Folder d;
             return s.top.openAt("d", d);
         }},
        {Call::statEntry,
         [](Scene& s) {
             EntryInfo info;
             return s.top.statAt("f", info);
         }},
        {Call::listFolder,
         [](Scene& s) {
             std::vector<DirEntry> entries;
             return s.top.list(entries);
         }},
        {Call::openFile,
         [](Scene& s) {
             // Opens "g", as "f" is already open in the scene.
             File again;
             return s.top.openFileAt("g", {}, again);
         }},
        {Call::createFile,
         [](Scene& s) {
             // A file really made here would add "new" to the folder, which the test's listing
             // would show.
             File made;
             return s.top.createFileAt("new", made);
         }},
        {Call::unlink, [](Scene& s) { return s.top.unlinkAt("g"); }},
        {Call::removeFolder, [](Scene& s) { return s.top.rmdirAt("d"); }},
        {Call::rename, [](Scene& s) { return s.top.renameAtNoReplace("g", "h"); }},
        {Call::renameReplacing, [](Scene& s) { return s.top.renameAtReplacing("g", "f"); }},
        {Call::setReadOnlyAt, [](Scene& s) { return s.top.setReadOnlyAt("g", true); }},
        {Call::changeMode, [](Scene& s) { return s.top.chmodAt("g", 0600); }},
        {Call::readFile,
         [](Scene& s) {
             std::string text;
             return s.top.readFileAt("g", 100, text);
         }},
        {Call::makeFolder, [](Scene& s) { return s.top.mkdirAt("e", 0700); }},
        {Call::addOwnerAccess, [](Scene& s) { return s.top.addOwnerAccess(); }},
        {Call::lockFolder, [](Scene& s) { return s.top.lock(); }},
        {Call::flushFileSystem, [](Scene& s) { return s.top.flushFileSystem(); }},
        {Call::removalCheck,
         [](Scene& s) {
             EntryInfo info;
             return s.top.removalCheck(info).error;
         }},
        {Call::pseudoFileSystem,
         [](Scene& s) {
             std::string kind;
             return s.top.pseudoFileSystemAt("g", kind);
         }},
        {Call::privacy,
         [](Scene& s) {
             EntryInfo info;
             EntryPrivacy privacy;
             // privacyAt needs the entry's info, so statAt runs first, which is a call the hook is
             // asked about too. If it fails, the row answers no error, and the test then reports a
             // mismatch instead of taking the stat's failure for the injected one.
             return s.top.statAt("g", info) ? std::error_code() : s.top.privacyAt("g", info, privacy);
         }},
        {Call::closeFile, [](Scene& s) { return s.file.close(); }},
        {Call::fileSize, [](Scene& s) { return s.file.size().error(); }},
        {Call::fileBlockSize, [](Scene& s) { return s.file.blockSize().error(); }},
        {Call::deviceLength, [](Scene& s) { return s.file.deviceLength().error(); }},
        {Call::write, [](Scene& s) { return s.file.writeAt("x", 1, 0).error(); }},
        {Call::directIo, [](Scene& s) { return s.file.setDirectIo(false); }},
        {Call::flush, [](Scene& s) { return s.file.flushData(); }},
        {Call::read,
         [](Scene& s) {
             char byte = 0;
             return s.file.readAt(&byte, 1, 0).error();
         }},
        {Call::dropCachedPages, [](Scene& s) { return s.file.dropCachedPages(); }},
        {Call::truncate, [](Scene& s) { return s.file.truncate(0); }},
        {Call::attributeNames, [](Scene& s) { return s.file.attributeNames().error(); }},
        {Call::overwriteAttribute, [](Scene& s) { return s.file.overwriteAttribute("user.x"); }},
        {Call::removeAttribute, [](Scene& s) { return s.file.removeAttribute("user.x"); }},
        {Call::setTimes, [](Scene& s) { return s.file.setTimes(0); }},
        {Call::allocatedRanges, [](Scene& s) { return s.file.allocatedRanges().error(); }},
        {Call::openFileChecked,
         [](Scene& s) {
             // The same call as in the openFile row. The difference lies in the hook: it lets
             // openFile pass and answers the error at the later question, once the entry has been
             // checked.
             File again;
             return s.top.openFileAt("g", {}, again);
         }},
    };
    return runs;
}

// Every call can be made to fail: it answers the error it was given, and
// one that has no error to answer still lets the hook act.
TEST(FaultOs, MakesEveryCallOfTheInterfaceFail) {
    const auto& runs = callsOfTheInterface();
    for (const Call call : allCalls()) {
        const auto run = runs.find(call);
        // Stops the whole test, not just this round, when a value from allCalls() has no row; a
        // new Call therefore needs a row in the table as well.
        ASSERT_NE(run, runs.end()) << callName(call) << " is in no row of the table";
        // A new folder for each call, so that nothing one row does can alter what the next one
        // finds.
        test::TempDir dir;
        test::writeFile(dir / "f", "content of f");
        test::writeFile(dir / "g", "content of g");
        test::makeDir(dir / "d");
        // Starts with an empty hook: the two opens below are themselves calls that some rounds
        // fail, and they must succeed here.
        FaultOs os;
        Folder top;
        File file;
        ASSERT_FALSE(os.openFolder(dir.path(), top)) << callName(call);
        ASSERT_FALSE(top.openFileAt("f", {}, file)) << callName(call);
        // Counts the questions about the call under test. For calls that answer no error this is
        // the sole proof that the hook was reached.
        int asked = 0;
        os.setHook([&](Call c, std::string_view) {
            asked += c == call ? 1 : 0;
            return c == call ? std::make_error_code(std::errc::io_error) : std::error_code();
        });
        Scene scene{os, dir.path(), top, file};
        const std::error_code ec = run->second(scene);
        // The hook refers to asked, which is destroyed before file, top and os because it was
        // declared after them. Clearing the hook here means nothing they do while being destroyed
        // can touch the dead counter.
        os.setHook({});
        // At least one, not exactly one: the count is there to show that the fault was reached,
        // not how often a call asks.
        EXPECT_GE(asked, 1) << callName(call);
        if (!answersNoError(call)) {
            // Compared with a std::errc condition, so a code of the system category that maps to
            // io_error matches as well.
            EXPECT_EQ(ec, std::errc::io_error) << callName(call) << ": " << ec.message();
        }
        // Nothing was done past the fault.
        EXPECT_EQ(readText(dir / "f"), "content of f") << callName(call);
        // Catches changes that leave "f" alone: a file or folder made would add "new" or "e", a
        // rename would turn "g" into "h", and a removal would take "g" or "d" away.
        EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"d", "f", "g"}))
            << callName(call);
    }
}

TEST(FaultOs, FailsTheNthCallOnANamedEntryOnly) {
    test::TempDir dir;
    test::writeFile(dir / "a", "");
    test::writeFile(dir / "b", "");
    // Counts just the stats of "b": in the cases below the first passes, the second fails with
    // EACCES and the third passes again. The stats of "a" in between do not move the count.
    FaultOs os(FaultOs::failCall(Call::statEntry, "b", EACCES, 2));
    Folder top;
    ASSERT_FALSE(os.openFolder(dir.path(), top));
    EntryInfo info;
    const struct {
        const char* name;
        int error;
    } cases[] = {{"a", 0}, {"b", 0}, {"a", 0}, {"b", EACCES}, {"b", 0}};
    for (const auto& c : cases) {
        // Compares the raw number, which is 0 for success, so one column of the table serves both
        // outcomes.
        EXPECT_EQ(top.statAt(c.name, info).value(), c.error) << c.name;
    }
}

// The entry swapped for another between its check and its open: the open
// notices and nothing of the other file is opened or changed.
TEST(FaultOs, AnEntrySwappedBetweenItsCheckAndItsOpenIsNotOpened) {
    test::TempDir dir;
    test::writeFile(dir / "f", "checked");
    test::writeFile(dir / "other", "someone else's");
    // Declared before os, as dir is, so both outlive the hook that refers to them.
    bool swapped = false;
    FaultOs os([&](Call call, std::string_view name) {
        if (call == Call::openFileChecked && name == "f") {
            // The rename replaces "f" in one step, so the name never goes missing; what changes is
            // the file behind it.
            swapped = std::rename((dir / "other").c_str(), (dir / "f").c_str()) == 0;
        }
        // No error is injected: the open goes on, and has to find the swap by itself.
        return std::error_code();
    });
    Folder top;
    ASSERT_FALSE(os.openFolder(dir.path(), top));
    File file;
    EXPECT_EQ(top.openFileAt("f", {}, file).value(), ESTALE);
    // Shows that the rename took place, so the ESTALE above has the swap as its cause.
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readText(dir / "f"), "someone else's");
}

// What the wrapper hands out is its own: a folder opened through a folder,
// and a file opened through that, still fail on request.
TEST(FaultOs, ReachesWhatIsOpenedThroughWhatItHandedOut) {
    test::TempDir dir;
    test::makeDir(dir / "d");
    test::writeFile(dir / "d/f", "data");
    // The empty name matches any entry, and with nth left at 0 each write fails. The opens below
    // are other calls and pass.
    FaultOs os(FaultOs::failCall(Call::write, "", ENOSPC));
    Folder top;
    Folder d;
    File file;
    ASSERT_FALSE(os.openFolder(dir.path(), top));
    ASSERT_FALSE(top.openAt("d", d));
    ASSERT_FALSE(d.openFileAt("f", {}, file));
    EXPECT_EQ(file.writeAt("x", 1, 0).error(), std::errc::no_space_on_device);
    // A write that got through would have left "xata".
    EXPECT_EQ(readText(dir / "d/f"), "data");
}

TEST(Result, ReadingTheValueOfAFailedCallStopsTheProgram) {
    const Result<int> failed(std::make_error_code(std::errc::io_error));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.value_or(7), 7);
    // Reading the value is expected to abort, which would end the test program too, so it is done
    // in a child process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(STDERR_FILENO);  // its message is not the test's
        // Reached with a value only if the read did not abort. _Exit then ends the child without
        // running the rest of the tests or flushing output buffers copied from the parent, and the
        // parent sees a normal exit, which fails the last check.
        std::_Exit(*failed);
    }
    // Starts at 0, which reads as a normal exit, so the check below cannot pass unless waitpid
    // stored a real status.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
}

}  // namespace
}  // namespace nirvok::platform
