#include "sys/platform/FaultOs.h"

#include <utility>

namespace nirvok::platform {

namespace {

struct CallEntry {
    Call call;
    std::string_view name;
    bool noError;
};

// One row per Call, in order of declaration.
constexpr CallEntry kCalls[] = {
    {Call::resolveItemPath, "resolveItemPath", false},
    {Call::entryInfo, "entryInfo", false},
    {Call::setReadOnly, "setReadOnly", false},
    {Call::openParentOf, "openParentOf", false},
    {Call::systemRoot, "systemRoot", false},
    {Call::readWholeFile, "readWholeFile", false},
    {Call::writeWholeFile, "writeWholeFile", false},
    {Call::volumeBlockSize, "volumeBlockSize", false},
    {Call::volumeSpace, "volumeSpace", false},
    {Call::storageFacts, "storageFacts", false},
    {Call::mediumFacts, "mediumFacts", false},
    {Call::scrubJournal, "scrubJournal", false},
    {Call::blockDeviceLength, "blockDeviceLength", false},
    {Call::blockDeviceUsers, "blockDeviceUsers", false},
    {Call::mountedFileSystems, "mountedFileSystems", false},
    {Call::writeAccess, "writeAccess", false},
    {Call::currentUser, "currentUser", true},
    {Call::userName, "userName", false},
    {Call::hostName, "hostName", false},
    {Call::raiseOpenFileLimit, "raiseOpenFileLimit", false},
    {Call::startProgram, "startProgram", false},
    {Call::randomBytes, "randomBytes", false},
    {Call::environmentVariable, "environmentVariable", true},
    {Call::setEnvironmentVariable, "setEnvironmentVariable", false},
    {Call::localTimeToEpoch, "localTimeToEpoch", false},
    {Call::localTime, "localTime", false},
    {Call::utcTimestampNow, "utcTimestampNow", true},
    {Call::isTerminal, "isTerminal", true},
    {Call::terminalColumns, "terminalColumns", false},
    {Call::writeAll, "writeAll", false},
    {Call::countInterrupts, "countInterrupts", true},
    {Call::compareText, "compareText", true},
    {Call::decimalSeparator, "decimalSeparator", true},
    {Call::setAttributeWord, "setAttributeWord", false},
    {Call::shortPath, "shortPath", false},
    {Call::systemRelease, "systemRelease", true},
    {Call::userInterfaceLanguage, "userInterfaceLanguage", true},
    {Call::readStandardInput, "readStandardInput", false},
    {Call::programArguments, "programArguments", true},
    {Call::nameText, "nameText", true},
    {Call::textFileContent, "textFileContent", true},
    {Call::openFolder, "openFolder", false},
    {Call::statEntry, "statEntry", false},
    {Call::listFolder, "listFolder", false},
    {Call::openFile, "openFile", false},
    {Call::createFile, "createFile", false},
    {Call::unlink, "unlink", false},
    {Call::removeFolder, "removeFolder", false},
    {Call::rename, "rename", false},
    {Call::renameReplacing, "renameReplacing", false},
    {Call::setReadOnlyAt, "setReadOnlyAt", false},
    {Call::changeMode, "changeMode", false},
    {Call::readFile, "readFile", false},
    {Call::makeFolder, "makeFolder", false},
    {Call::addOwnerAccess, "addOwnerAccess", false},
    {Call::lockFolder, "lockFolder", false},
    {Call::flushFileSystem, "flushFileSystem", false},
    {Call::removalCheck, "removalCheck", false},
    {Call::pseudoFileSystem, "pseudoFileSystem", false},
    {Call::privacy, "privacy", false},
    {Call::closeFile, "closeFile", false},
    {Call::fileSize, "fileSize", false},
    {Call::fileBlockSize, "fileBlockSize", false},
    {Call::deviceLength, "deviceLength", false},
    {Call::write, "write", false},
    {Call::directIo, "directIo", false},
    {Call::flush, "flush", false},
    {Call::read, "read", false},
    {Call::dropCachedPages, "dropCachedPages", false},
    {Call::truncate, "truncate", false},
    {Call::attributeNames, "attributeNames", false},
    {Call::overwriteAttribute, "overwriteAttribute", false},
    {Call::removeAttribute, "removeAttribute", false},
    {Call::setTimes, "setTimes", false},
    {Call::allocatedRanges, "allocatedRanges", false},
    {Call::openFileChecked, "openFileChecked", false},
};

const CallEntry& entryOf(Call call) { return kCalls[static_cast<std::size_t>(call)]; }

// Answers the hook's error for `call` on `name` when it gives one; the call
// goes on otherwise.
#define NIRVOK_ASK(call, name)                                   \
    if (const std::error_code fault = ask((call), (name))) {     \
        return fault;                                            \
    }

class FaultFile final : public FileHandle {
public:
    FaultFile(std::unique_ptr<FileHandle> inner, const FaultOs& os)
        : inner_(std::move(inner)), os_(os) {}

    std::error_code close() override {
        const std::error_code fault = ask(Call::closeFile, "");
        const std::error_code ec = inner_->close();
        return fault ? fault : ec;
    }
    Result<std::uint64_t> size() const override {
        NIRVOK_ASK(Call::fileSize, "");
        return inner_->size();
    }
    Result<std::uint32_t> blockSize() const override {
        NIRVOK_ASK(Call::fileBlockSize, "");
        return inner_->blockSize();
    }
    Result<std::uint64_t> deviceLength() const override {
        NIRVOK_ASK(Call::deviceLength, "");
        return inner_->deviceLength();
    }
    Result<std::size_t> writeAt(const void* data, std::size_t size,
                                std::uint64_t offset) const override {
        NIRVOK_ASK(Call::write, "");
        return inner_->writeAt(data, size, offset);
    }
    Result<std::uint64_t> writeRepeatedAt(const void* data, std::size_t size, std::uint64_t length,
                                          std::uint64_t offset) const override {
        NIRVOK_ASK(Call::write, "");
        return inner_->writeRepeatedAt(data, size, length, offset);
    }
    std::error_code setDirectIo(bool on) const override {
        NIRVOK_ASK(Call::directIo, "");
        return inner_->setDirectIo(on);
    }
    std::error_code flushData() const override {
        NIRVOK_ASK(Call::flush, "");
        return inner_->flushData();
    }
    Result<std::size_t> readAt(void* data, std::size_t size, std::uint64_t offset) const override {
        NIRVOK_ASK(Call::read, "");
        return inner_->readAt(data, size, offset);
    }
    std::error_code dropCachedPages() const override {
        NIRVOK_ASK(Call::dropCachedPages, "");
        return inner_->dropCachedPages();
    }
    std::error_code truncate(std::uint64_t length) const override {
        NIRVOK_ASK(Call::truncate, "");
        return inner_->truncate(length);
    }
    Result<std::vector<std::string>> attributeNames() const override {
        NIRVOK_ASK(Call::attributeNames, "");
        return inner_->attributeNames();
    }
    std::error_code overwriteAttribute(const std::string& name) const override {
        NIRVOK_ASK(Call::overwriteAttribute, name);
        return inner_->overwriteAttribute(name);
    }
    std::error_code removeAttribute(const std::string& name) const override {
        NIRVOK_ASK(Call::removeAttribute, name);
        return inner_->removeAttribute(name);
    }
    std::error_code setTimes(std::int64_t secondsSinceEpoch) const override {
        NIRVOK_ASK(Call::setTimes, "");
        return inner_->setTimes(secondsSinceEpoch);
    }
    Result<std::vector<ByteRange>> allocatedRanges() const override {
        NIRVOK_ASK(Call::allocatedRanges, "");
        return inner_->allocatedRanges();
    }

private:
    std::error_code ask(Call call, std::string_view name) const { return os_.ask(call, name); }

    std::unique_ptr<FileHandle> inner_;
    const FaultOs& os_;
};

class FaultFolder final : public FolderHandle {
public:
    FaultFolder(std::unique_ptr<FolderHandle> inner, FaultOs& os)
        : inner_(std::move(inner)), os_(os) {}

    const FileId& id() const override { return inner_->id(); }

    std::error_code openAt(std::string_view name, Folder& out, const FileId* expected,
                           bool otherFileSystem) const override {
        NIRVOK_ASK(Call::openFolder, name);
        Folder opened;
        const std::error_code ec = inner_->openAt(name, opened, expected, otherFileSystem);
        if (!ec) {
            out = os_.wrap(std::move(opened));
        }
        return ec;
    }
    std::error_code statAt(std::string_view name, EntryInfo& out) const override {
        NIRVOK_ASK(Call::statEntry, name);
        return inner_->statAt(name, out);
    }
    std::error_code list(std::vector<DirEntry>& out) const override {
        NIRVOK_ASK(Call::listFolder, "");
        return inner_->list(out);
    }
    std::error_code openFileAt(std::string_view name, const FileOpening& how,
                               File& out) const override {
        NIRVOK_ASK(Call::openFile, name);
        FileOpening steps = how;
        steps.checked = [this, &how](std::string_view entry) -> std::error_code {
            NIRVOK_ASK(Call::openFileChecked, entry);
            return how.checked ? how.checked(entry) : std::error_code();
        };
        File opened;
        const std::error_code ec = inner_->openFileAt(name, steps, opened);
        if (!ec) {
            out = os_.wrap(std::move(opened));
        }
        return ec;
    }
    std::error_code createFileAt(std::string_view name, File& out,
                                 bool writeThrough) const override {
        NIRVOK_ASK(Call::createFile, name);
        File made;
        const std::error_code ec = inner_->createFileAt(name, made, writeThrough);
        if (!ec) {
            out = os_.wrap(std::move(made));
        }
        return ec;
    }
    std::error_code unlinkAt(std::string_view name) const override {
        NIRVOK_ASK(Call::unlink, name);
        return inner_->unlinkAt(name);
    }
    std::error_code rmdirAt(std::string_view name) const override {
        NIRVOK_ASK(Call::removeFolder, name);
        return inner_->rmdirAt(name);
    }
    std::error_code renameAtNoReplace(std::string_view from, std::string_view to) const override {
        NIRVOK_ASK(Call::rename, from);
        return inner_->renameAtNoReplace(from, to);
    }
    std::error_code renameAtReplacing(std::string_view from, std::string_view to) const override {
        NIRVOK_ASK(Call::renameReplacing, from);
        return inner_->renameAtReplacing(from, to);
    }
    std::error_code setReadOnlyAt(std::string_view name, bool readOnly) const override {
        NIRVOK_ASK(Call::setReadOnlyAt, name);
        return inner_->setReadOnlyAt(name, readOnly);
    }
    std::error_code chmodAt(std::string_view name, unsigned mode) const override {
        NIRVOK_ASK(Call::changeMode, name);
        return inner_->chmodAt(name, mode);
    }
    std::error_code readFileAt(std::string_view name, std::size_t limit,
                               std::string& out) const override {
        NIRVOK_ASK(Call::readFile, name);
        return inner_->readFileAt(name, limit, out);
    }
    std::error_code mkdirAt(std::string_view name, unsigned mode) const override {
        NIRVOK_ASK(Call::makeFolder, name);
        return inner_->mkdirAt(name, mode);
    }
    std::error_code addOwnerAccess() const override {
        NIRVOK_ASK(Call::addOwnerAccess, "");
        return inner_->addOwnerAccess();
    }
    std::error_code lock() const override {
        NIRVOK_ASK(Call::lockFolder, "");
        return inner_->lock();
    }
    std::error_code flushFileSystem() const override {
        NIRVOK_ASK(Call::flushFileSystem, "");
        return inner_->flushFileSystem();
    }
    RemovalCheck removalCheck(const EntryInfo& entry) const override {
        if (const std::error_code fault = ask(Call::removalCheck, "")) {
            return {RemovalBar::folderAccess, fault};
        }
        return inner_->removalCheck(entry);
    }
    std::error_code pseudoFileSystemAt(std::string_view name, std::string& kind) const override {
        NIRVOK_ASK(Call::pseudoFileSystem, name);
        return inner_->pseudoFileSystemAt(name, kind);
    }
    std::error_code privacyAt(std::string_view name, const EntryInfo& entry,
                              EntryPrivacy& out) const override {
        NIRVOK_ASK(Call::privacy, name);
        return inner_->privacyAt(name, entry, out);
    }

private:
    std::error_code ask(Call call, std::string_view name) const { return os_.ask(call, name); }

    std::unique_ptr<FolderHandle> inner_;
    FaultOs& os_;
};

}  // namespace

const std::vector<Call>& allCalls() {
    static const std::vector<Call> calls = [] {
        std::vector<Call> all;
        for (const CallEntry& e : kCalls) {
            all.push_back(e.call);
        }
        return all;
    }();
    return calls;
}

std::string_view callName(Call call) { return entryOf(call).name; }

bool answersNoError(Call call) { return entryOf(call).noError; }

FaultOs::FaultOs(FaultHook hook, Os& base) : base_(base), hook_(std::move(hook)) {}

void FaultOs::setHook(FaultHook hook) { hook_ = std::move(hook); }

FaultHook FaultOs::failCall(Call call, std::string name, int error, int nth) {
    return [call, name = std::move(name), error, nth, seen = 0](
               Call c, std::string_view entry) mutable -> std::error_code {
        if (c != call || (!name.empty() && entry != name)) {
            return {};
        }
        ++seen;
        // An errno number is what std::errc holds on every platform.
        return nth == 0 || seen == nth ? systemError(static_cast<std::errc>(error)) : std::error_code();
    };
}

std::error_code FaultOs::ask(Call call, std::string_view name) const {
    return hook_ ? hook_(call, name) : std::error_code();
}

Folder FaultOs::wrap(Folder folder) {
    return Folder(std::make_unique<FaultFolder>(folder.release(), *this));
}

File FaultOs::wrap(File file) { return File(std::make_unique<FaultFile>(file.release(), *this)); }

Result<std::string> FaultOs::resolveItemPath(const std::string& path) {
    NIRVOK_ASK(Call::resolveItemPath, path);
    return base_.resolveItemPath(path);
}

Result<EntryInfo> FaultOs::entryInfo(const std::string& path) {
    NIRVOK_ASK(Call::entryInfo, path);
    return base_.entryInfo(path);
}

std::error_code FaultOs::setReadOnly(const std::string& path, bool readOnly) {
    NIRVOK_ASK(Call::setReadOnly, path);
    return base_.setReadOnly(path, readOnly);
}

std::error_code FaultOs::setAttributeWord(const std::string& path, std::uint32_t word) {
    NIRVOK_ASK(Call::setAttributeWord, path);
    return base_.setAttributeWord(path, word);
}

Result<std::string> FaultOs::shortPath(const std::string& path) {
    NIRVOK_ASK(Call::shortPath, path);
    return base_.shortPath(path);
}

std::optional<std::string> FaultOs::userInterfaceLanguage() {
    (void)ask(Call::userInterfaceLanguage, "");
    return base_.userInterfaceLanguage();
}

SystemRelease FaultOs::systemRelease() {
    (void)ask(Call::systemRelease, "");
    return base_.systemRelease();
}

std::error_code FaultOs::openFolder(const std::string& path, Folder& out) {
    out = Folder();
    const std::string entry = trimTrailingSeparators(path);
    if (!entry.empty()) {
        NIRVOK_ASK(Call::openFolder, entry);
    }
    Folder opened;
    const std::error_code ec = base_.openFolder(path, opened);
    if (!ec) {
        out = wrap(std::move(opened));
    }
    return ec;
}

// Made of this Os's own calls, so that each step can fail as well.
std::error_code FaultOs::openParentOf(const std::string& path, Folder& parent, std::string& name) {
    NIRVOK_ASK(Call::openParentOf, path);
    const auto resolved = resolveItemPath(path);
    if (!resolved) {
        return resolved.error();
    }
    if (*resolved == "/") {
        return std::make_error_code(std::errc::invalid_argument);
    }
    name = namePart(*resolved);
    return openFolder(folderPart(*resolved), parent);
}

Result<FileId> FaultOs::systemRoot() {
    NIRVOK_ASK(Call::systemRoot, "");
    return base_.systemRoot();
}

Result<std::string> FaultOs::readWholeFile(const std::string& path, std::size_t limit) {
    NIRVOK_ASK(Call::readWholeFile, path);
    return base_.readWholeFile(path, limit);
}

Result<std::string> FaultOs::readStandardInput(std::size_t limit) {
    NIRVOK_ASK(Call::readStandardInput, "");
    return base_.readStandardInput(limit);
}

std::error_code FaultOs::writeWholeFile(const std::string& path, std::string_view data) {
    NIRVOK_ASK(Call::writeWholeFile, path);
    return base_.writeWholeFile(path, data);
}

Result<std::uint32_t> FaultOs::blockSize(const std::string& path) {
    NIRVOK_ASK(Call::volumeBlockSize, path);
    return base_.blockSize(path);
}

void FaultOs::setVolumeSpaceEdit(std::function<void(VolumeSpace&)> edit) {
    volumeSpaceEdit_ = std::move(edit);
}

Result<VolumeSpace> FaultOs::volumeSpace(const std::string& path) {
    NIRVOK_ASK(Call::volumeSpace, path);
    auto space = base_.volumeSpace(path);
    if (space && volumeSpaceEdit_) {
        volumeSpaceEdit_(*space);
    }
    return space;
}

Result<StorageFacts> FaultOs::storageFacts(const std::string& path) {
    NIRVOK_ASK(Call::storageFacts, path);
    return base_.storageFacts(path);
}

Result<MediumFacts> FaultOs::mediumFacts(const std::string& path) {
    NIRVOK_ASK(Call::mediumFacts, path);
    return base_.mediumFacts(path);
}

std::error_code FaultOs::scrubJournal(const std::string& path) {
    NIRVOK_ASK(Call::scrubJournal, path);
    return base_.scrubJournal(path);
}

Result<std::uint64_t> FaultOs::blockDeviceLength(const std::string& path) {
    NIRVOK_ASK(Call::blockDeviceLength, path);
    return base_.blockDeviceLength(path);
}

Result<std::vector<DeviceUser>> FaultOs::blockDeviceUsers(std::uint64_t device) {
    NIRVOK_ASK(Call::blockDeviceUsers, "");
    return base_.blockDeviceUsers(device);
}

Result<std::vector<MountEntry>> FaultOs::mountedFileSystems() {
    NIRVOK_ASK(Call::mountedFileSystems, "");
    return base_.mountedFileSystems();
}

std::error_code FaultOs::writeAccess(const std::string& path) {
    NIRVOK_ASK(Call::writeAccess, path);
    return base_.writeAccess(path);
}

std::uint32_t FaultOs::currentUser() {
    (void)ask(Call::currentUser, "");
    return base_.currentUser();
}

Result<std::string> FaultOs::userName(std::uint32_t uid) {
    if (const std::error_code ec = ask(Call::userName, "")) {
        return ec;
    }
    return base_.userName(uid);
}

Result<std::string> FaultOs::hostName() {
    if (const std::error_code ec = ask(Call::hostName, "")) {
        return ec;
    }
    return base_.hostName();
}

std::error_code FaultOs::raiseOpenFileLimit() {
    NIRVOK_ASK(Call::raiseOpenFileLimit, "");
    return base_.raiseOpenFileLimit();
}

std::error_code FaultOs::startProgram(const std::vector<std::string>& argv) {
    NIRVOK_ASK(Call::startProgram, argv.empty() ? std::string_view() : argv.front());
    return base_.startProgram(argv);
}

std::vector<std::string> FaultOs::programArguments(int argc, char** argv) {
    (void)ask(Call::programArguments, "");
    return base_.programArguments(argc, argv);
}

std::error_code FaultOs::randomBytes(void* data, std::size_t size) {
    NIRVOK_ASK(Call::randomBytes, "");
    return base_.randomBytes(data, size);
}

std::optional<std::string> FaultOs::environmentVariable(const char* name) {
    (void)ask(Call::environmentVariable, name);
    return base_.environmentVariable(name);
}

std::error_code FaultOs::setEnvironmentVariable(const char* name, const std::string& value) {
    NIRVOK_ASK(Call::setEnvironmentVariable, name);
    return base_.setEnvironmentVariable(name, value);
}

Result<std::int64_t> FaultOs::localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                               int second) {
    NIRVOK_ASK(Call::localTimeToEpoch, "");
    return base_.localTimeToEpoch(year, month, day, hour, minute, second);
}

Result<LocalTime> FaultOs::localTime(std::int64_t secondsSinceEpoch) {
    NIRVOK_ASK(Call::localTime, "");
    return base_.localTime(secondsSinceEpoch);
}

std::string FaultOs::utcTimestampNow() {
    (void)ask(Call::utcTimestampNow, "");
    return base_.utcTimestampNow();
}

bool FaultOs::isTerminal(Stream stream) {
    (void)ask(Call::isTerminal, "");
    return base_.isTerminal(stream);
}

Result<unsigned> FaultOs::terminalColumns(Stream stream) {
    NIRVOK_ASK(Call::terminalColumns, "");
    return base_.terminalColumns(stream);
}

std::error_code FaultOs::writeAll(Stream stream, std::string_view data) {
    NIRVOK_ASK(Call::writeAll, "");
    return base_.writeAll(stream, data);
}

std::unique_ptr<InterruptCounter> FaultOs::countInterrupts() {
    (void)ask(Call::countInterrupts, "");
    return base_.countInterrupts();
}

int FaultOs::compareTextIgnoreCase(std::string_view a, std::string_view b) {
    (void)ask(Call::compareText, "");
    return base_.compareTextIgnoreCase(a, b);
}

char FaultOs::decimalSeparator() {
    (void)ask(Call::decimalSeparator, "");
    return base_.decimalSeparator();
}

bool FaultOs::isNameText(std::string_view text) {
    (void)ask(Call::nameText, "");
    return base_.isNameText(text);
}

std::string FaultOs::textFileContent(std::string bytes) {
    (void)ask(Call::textFileContent, "");
    return base_.textFileContent(std::move(bytes));
}

#undef NIRVOK_ASK

}  // namespace nirvok::platform
