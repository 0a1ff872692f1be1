// An Os that decorates another and makes its calls fail on request, or acts
// between the steps of one call: how tests bring about EIO, ENOSPC, a failed
// close or an entry swapped after its check, instead of hoping for them.
//
// Every call of the interface, of the folders and of the files it hands out
// is asked about first; the folders and files it hands out are its own, so a
// fault reaches whatever is opened through them too.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sys/platform/Os.h"

namespace nirvok::platform {

// The calls a FaultOs asks about. Some name a pair of calls that do the same
// to different objects.
enum class Call {
    // Os
    resolveItemPath,
    entryInfo,
    setReadOnly,       // Os::setReadOnly
    openParentOf,
    systemRoot,
    readWholeFile,
    writeWholeFile,
    volumeBlockSize,   // Os::blockSize
    volumeSpace,
    storageFacts,
    mediumFacts,
    scrubJournal,
    blockDeviceLength,
    blockDeviceUsers,
    mountedFileSystems,
    writeAccess,
    currentUser,
    userName,
    hostName,
    raiseOpenFileLimit,
    startProgram,
    randomBytes,
    environmentVariable,
    setEnvironmentVariable,
    localTimeToEpoch,
    localTime,
    utcTimestampNow,
    isTerminal,
    terminalColumns,
    writeAll,
    countInterrupts,
    compareText,
    decimalSeparator,
    setAttributeWord,
    shortPath,
    systemRelease,
    userInterfaceLanguage,
    // Os: what the command line, a list and the text of names need.
    readStandardInput,
    programArguments,
    nameText,          // Os::isNameText
    textFileContent,
    // Folders
    openFolder,        // Os::openFolder, Folder::openAt
    statEntry,         // Folder::statAt
    listFolder,        // Folder::list
    openFile,          // Folder::openFileAt
    createFile,        // Folder::createFileAt
    unlink,            // Folder::unlinkAt
    removeFolder,      // Folder::rmdirAt
    rename,            // Folder::renameAtNoReplace
    renameReplacing,   // Folder::renameAtReplacing
    setReadOnlyAt,     // Folder::setReadOnlyAt
    changeMode,        // Folder::chmodAt
    readFile,          // Folder::readFileAt
    makeFolder,        // Folder::mkdirAt
    addOwnerAccess,
    lockFolder,        // Folder::lock
    flushFileSystem,
    removalCheck,
    pseudoFileSystem,  // Folder::pseudoFileSystemAt
    privacy,           // Folder::privacyAt
    // Files
    closeFile,         // File::close
    fileSize,          // File::size
    fileBlockSize,     // File::blockSize
    deviceLength,
    write,             // File::writeAt, File::writeRepeatedAt
    directIo,          // File::setDirectIo
    flush,             // File::flushData
    read,              // File::readAt
    dropCachedPages,
    truncate,
    attributeNames,
    overwriteAttribute,
    removeAttribute,
    setTimes,
    allocatedRanges,
    // Between the steps of one call: the entry was checked and is about to
    // be used, so a hook can swap it for another to stage a race.
    openFileChecked,   // Folder::openFileAt, after the entry's check, before its open
};

// Every Call, in order of declaration.
const std::vector<Call>& allCalls();

// The name of a call as written above ("openFile").
std::string_view callName(Call call);

// Calls that have no failure to answer (the user id, the time, a text
// comparison...): the hook is asked all the same, so that it may act there,
// but what it answers is ignored.
bool answersNoError(Call call);

// Asked before each call with the call and what it names: the entry name for
// a call on a folder, the path for a call that takes one (for openFolder
// without its trailing separators), "" otherwise. An answer that is not
// empty makes the call fail with it without doing anything more (a close
// still releases the file). The hook may also change the file system before
// it answers, to stage a race. An empty hook injects nothing.
using FaultHook = std::function<std::error_code(Call, std::string_view)>;

class FaultOs final : public Os {
public:
    explicit FaultOs(FaultHook hook = {}, Os& base = Os::standard());

    void setHook(FaultHook hook);

    // A hook that fails the `nth` call (from 1) of `call` on entry `name` (""
    // for any entry) with the system's error for the errno number `error`
    // (systemError of ENOSPC...: a Win32 code on Windows), and every later
    // one when `nth` is 0.
    static FaultHook failCall(Call call, std::string name, int error, int nth = 0);

    // Changes what volumeSpace answers before it is returned: how a test
    // meets a file system that counts no blocks (FAT32 through fusefat
    // answers statfs with 0 free of 0) on one that does. Empty: unchanged.
    void setVolumeSpaceEdit(std::function<void(VolumeSpace&)> edit);

    // What the hook answers for `call` on `name`; for the folders and files
    // this Os hands out.
    std::error_code ask(Call call, std::string_view name) const;

    Result<std::string> resolveItemPath(const std::string& path) override;
    Result<EntryInfo> entryInfo(const std::string& path) override;
    std::error_code setReadOnly(const std::string& path, bool readOnly) override;
    std::error_code setAttributeWord(const std::string& path, std::uint32_t word) override;
    Result<std::string> shortPath(const std::string& path) override;
    SystemRelease systemRelease() override;
    std::optional<std::string> userInterfaceLanguage() override;
    std::error_code openFolder(const std::string& path, Folder& out) override;
    std::error_code openParentOf(const std::string& path, Folder& parent,
                                 std::string& name) override;
    Result<FileId> systemRoot() override;
    Result<std::string> readWholeFile(const std::string& path, std::size_t limit) override;
    Result<std::string> readStandardInput(std::size_t limit) override;
    std::error_code writeWholeFile(const std::string& path, std::string_view data) override;

    Result<std::uint32_t> blockSize(const std::string& path) override;
    Result<VolumeSpace> volumeSpace(const std::string& path) override;
    Result<StorageFacts> storageFacts(const std::string& path) override;
    Result<MediumFacts> mediumFacts(const std::string& path) override;
    std::error_code scrubJournal(const std::string& path) override;
    Result<std::uint64_t> blockDeviceLength(const std::string& path) override;
    Result<std::vector<DeviceUser>> blockDeviceUsers(std::uint64_t device) override;
    Result<std::vector<MountEntry>> mountedFileSystems() override;
    std::error_code writeAccess(const std::string& path) override;

    std::uint32_t currentUser() override;
    Result<std::string> userName(std::uint32_t uid) override;
    Result<std::string> hostName() override;
    std::error_code raiseOpenFileLimit() override;
    std::error_code startProgram(const std::vector<std::string>& argv) override;
    std::vector<std::string> programArguments(int argc, char** argv) override;
    std::error_code randomBytes(void* data, std::size_t size) override;
    std::optional<std::string> environmentVariable(const char* name) override;
    std::error_code setEnvironmentVariable(const char* name, const std::string& value) override;

    Result<std::int64_t> localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                          int second) override;
    Result<LocalTime> localTime(std::int64_t secondsSinceEpoch) override;
    std::string utcTimestampNow() override;

    bool isTerminal(Stream stream) override;
    Result<unsigned> terminalColumns(Stream stream) override;
    std::error_code writeAll(Stream stream, std::string_view data) override;
    std::unique_ptr<InterruptCounter> countInterrupts() override;

    int compareTextIgnoreCase(std::string_view a, std::string_view b) override;
    char decimalSeparator() override;
    bool isNameText(std::string_view text) override;
    std::string textFileContent(std::string bytes) override;

    // The folder and file of `base` made this Os's own.
    Folder wrap(Folder folder);
    File wrap(File file);

private:
    Os& base_;
    FaultHook hook_;
    std::function<void(VolumeSpace&)> volumeSpaceEdit_;
};

}  // namespace nirvok::platform
