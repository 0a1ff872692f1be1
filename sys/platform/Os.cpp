// What every implementation of the OS layer shares: the owners File and
// Folder, which forward to the handle an implementation made, the calls built
// on the interface's own, and the process's default Os.
#include "sys/platform/Os.h"

#include <cstdio>
#include <cstdlib>

namespace nirvok::platform {

// Prints the error's message to standard error and aborts, so it never returns to its caller.
// std::abort runs no destructors and no exit handlers: nothing above it on the stack gets to clean
// up.
void readOfFailedResult(const std::error_code& error) {
    std::fprintf(stderr, "nirvok: the value of a failed call was read (%s)\n",
                 error.message().c_str());
    std::abort();
}

namespace {

// The code belongs to the generic category, so compare it with std::errc::bad_file_descriptor. An
// EBADF held in the system category is not equal to it as an error_code.
std::error_code notOpen() { return std::make_error_code(std::errc::bad_file_descriptor); }

// Answers a reference to the pointer itself, so that setDefaultOs can assign through it. The
// pointer has no lock: it must be set before other threads read it.
Os*& installedDefault() {
    static Os* os = nullptr;
    return os;
}

}  // namespace

// ---------------------------------------------------------------------------

File& File::operator=(File&& other) noexcept {
    // Without this check, assigning a File to itself would close it and leave it empty.
    if (this != &other) {
        (void)close();
        handle_ = std::move(other.handle_);
    }
    return *this;
}

// Unlike the forwarded calls, closing a File that is not open succeeds. The destructor, the move
// assignment and the Folder calls that reset an output File depend on this.
std::error_code File::close() {
    if (!handle_) {
        return {};
    }
    // The handle is moved out first, so the File already counts as not open while the handle
    // closes, and a second close does nothing. The local destroys the handle on return, whether or
    // not the close failed.
    const std::unique_ptr<FileHandle> handle = std::move(handle_);
    return handle->close();
}

// Expands to two statements, a check and a return, so it has to be the end of a function body and
// never the branch of an if without braces. notOpen() converts to either return type, Result<T> or
// std::error_code. Commas inside the call's own parentheses do not split the macro argument.
#define NIRVOK_FORWARD(call) \
    if (!handle_) {          \
        return notOpen();    \
    }                        \
    return handle_->call

Result<std::uint64_t> File::size() const { NIRVOK_FORWARD(size()); }
Result<std::uint32_t> File::blockSize() const { NIRVOK_FORWARD(blockSize()); }
Result<std::uint64_t> File::deviceLength() const { NIRVOK_FORWARD(deviceLength()); }
Result<std::size_t> File::writeAt(const void* data, std::size_t size, std::uint64_t offset) const {
    NIRVOK_FORWARD(writeAt(data, size, offset));
}
Result<std::uint64_t> File::writeRepeatedAt(const void* data, std::size_t size,
                                            std::uint64_t length, std::uint64_t offset) const {
    NIRVOK_FORWARD(writeRepeatedAt(data, size, length, offset));
}
std::error_code File::setDirectIo(bool on) const { NIRVOK_FORWARD(setDirectIo(on)); }
std::error_code File::flushData() const { NIRVOK_FORWARD(flushData()); }
Result<std::size_t> File::readAt(void* data, std::size_t size, std::uint64_t offset) const {
    NIRVOK_FORWARD(readAt(data, size, offset));
}
std::error_code File::dropCachedPages() const { NIRVOK_FORWARD(dropCachedPages()); }
std::error_code File::truncate(std::uint64_t length) const { NIRVOK_FORWARD(truncate(length)); }
Result<std::vector<std::string>> File::attributeNames() const { NIRVOK_FORWARD(attributeNames()); }
std::error_code File::overwriteAttribute(const std::string& name) const {
    NIRVOK_FORWARD(overwriteAttribute(name));
}
std::error_code File::removeAttribute(const std::string& name) const {
    NIRVOK_FORWARD(removeAttribute(name));
}
std::error_code File::setTimes(std::int64_t secondsSinceEpoch) const {
    NIRVOK_FORWARD(setTimes(secondsSinceEpoch));
}
Result<std::vector<ByteRange>> File::allocatedRanges() const { NIRVOK_FORWARD(allocatedRanges()); }

// ---------------------------------------------------------------------------

const FileId& Folder::id() const {
    // Static because id() answers a reference, which must stay valid after the call. The reference
    // an open folder answers comes from its handle and should not be kept longer than that handle.
    static const FileId none;
    return handle_ ? handle_->id() : none;
}

std::error_code Folder::openAt(std::string_view name, Folder& out, const FileId* expected,
                               OtherFileSystem otherFileSystem) const {
    // Whatever `out` held is released even when this folder is not open. `out` must not be this
    // folder itself: the reset would empty handle_ and the call would answer bad_file_descriptor.
    out = Folder();
    NIRVOK_FORWARD(openAt(name, out, expected, otherFileSystem == OtherFileSystem::allowed));
}
std::error_code Folder::statAt(std::string_view name, EntryInfo& out) const {
    NIRVOK_FORWARD(statAt(name, out));
}
std::error_code Folder::list(std::vector<DirEntry>& out) const {
    // Cleared before the handle is checked, so a folder that is not open leaves an empty list, not
    // the entries of an earlier call.
    out.clear();
    NIRVOK_FORWARD(list(out));
}
// A file still open in `out` is closed first and the reason of a failed close is dropped. A caller
// that needs to know whether its written data arrived closes that file itself beforehand.
std::error_code Folder::openFileAt(std::string_view name, const FileOpening& how, File& out) const {
    (void)out.close();
    NIRVOK_FORWARD(openFileAt(name, how, out));
}
std::error_code Folder::createFileAt(std::string_view name, File& out, WriteThrough writeThrough) const {
    (void)out.close();
    NIRVOK_FORWARD(createFileAt(name, out, writeThrough == WriteThrough::on));
}
std::error_code Folder::unlinkAt(std::string_view name) const { NIRVOK_FORWARD(unlinkAt(name)); }
std::error_code Folder::rmdirAt(std::string_view name) const { NIRVOK_FORWARD(rmdirAt(name)); }
std::error_code Folder::renameAtNoReplace(std::string_view from, std::string_view to) const {
    NIRVOK_FORWARD(renameAtNoReplace(from, to));
}

std::error_code Folder::renameAtReplacing(std::string_view from, std::string_view to) const {
    NIRVOK_FORWARD(renameAtReplacing(from, to));
}
std::error_code Folder::setReadOnlyAt(std::string_view name, bool readOnly) const {
    NIRVOK_FORWARD(setReadOnlyAt(name, readOnly));
}
std::error_code Folder::chmodAt(std::string_view name, unsigned mode) const {
    NIRVOK_FORWARD(chmodAt(name, mode));
}
std::error_code Folder::readFileAt(std::string_view name, std::size_t limit,
                                   std::string& out) const {
    out.clear();
    NIRVOK_FORWARD(readFileAt(name, limit, out));
}
std::error_code Folder::mkdirAt(std::string_view name, unsigned mode) const {
    NIRVOK_FORWARD(mkdirAt(name, mode));
}
std::error_code Folder::addOwnerAccess() const { NIRVOK_FORWARD(addOwnerAccess()); }
std::error_code Folder::lock() const { NIRVOK_FORWARD(lock()); }
std::error_code Folder::flushFileSystem() const { NIRVOK_FORWARD(flushFileSystem()); }
// Written out because the macro's bare error code cannot become a RemovalCheck. The bar is set
// along with the error, so a caller that looks only at `bar` does not take a closed folder for one
// that permits removal.
RemovalCheck Folder::removalCheck(const EntryInfo& entry) const {
    if (!handle_) {
        return {RemovalBar::folderAccess, notOpen()};
    }
    return handle_->removalCheck(entry);
}
std::error_code Folder::pseudoFileSystemAt(std::string_view name, std::string& kind) const {
    kind.clear();
    NIRVOK_FORWARD(pseudoFileSystemAt(name, kind));
}
std::error_code Folder::privacyAt(std::string_view name, const EntryInfo& entry, EntryPrivacy& out) const {
    // The reset sets all three flags to false, which reads like an entry closed to others. Look at
    // the returned error before the flags.
    out = {};
    NIRVOK_FORWARD(privacyAt(name, entry, out));
}

#undef NIRVOK_FORWARD

// ---------------------------------------------------------------------------

Os& Os::defaultOs() {
    Os* installed = installedDefault();
    return installed != nullptr ? *installed : standard();
}

// Only the address is kept: `os` stays the caller's and must outlive every later use of
// defaultOs().
void Os::setDefaultOs(Os& os) { installedDefault() = &os; }

// Any failure of entryInfo gives false, so false can also mean that the entry could not be
// examined. directoryExists and isBlockDevice answer the same way.
bool Os::fileExists(const std::string& path) {
    const auto info = entryInfo(path);
    return info && info->type != EntryType::directory;
}

bool Os::directoryExists(const std::string& path) {
    const auto info = entryInfo(path);
    return info && info->type == EntryType::directory;
}

bool Os::isBlockDevice(const std::string& path) {
    const auto info = entryInfo(path);
    return info && info->type == EntryType::blockDevice;
}

bool Os::isSystemRoot(const FileId& id) {
    const auto root = systemRoot();
    return root && *root == id;
}

Result<std::uint64_t> Os::freeBytesAvailable(const std::string& path) {
    const auto space = volumeSpace(path);
    if (!space) {
        return space.error();
    }
    // With 100 free bytes of which 95 are available to users, user 0 is told 100 and any other
    // user 95.
    return currentUser() == 0 ? space->freeBytes : space->availableBytes;
}

}  // namespace nirvok::platform
