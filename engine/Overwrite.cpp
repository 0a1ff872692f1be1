// The per-file overwrite loop and the item dispatch of TShredder.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/RootPolicy.h"
#include "engine/Shredder.h"
#include "engine/ShredderInternal.h"
#include "sys/FileAttributes.h"
#include "sys/KVXGeneral.h"
#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"
#include "ui/Application.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok {

namespace pf = platform;

bool TShredder::IsDevicePath(const std::string& path) { return pf::Os::defaultOs().isBlockDevice(path); }

std::string TShredder::DeviceDriveLetter(const std::string& path) {
    return IsDevicePath(path) ? path : std::string();
}

std::uint32_t TShredder::GetClusterSize(const std::string& path) {
    return pf::Os::defaultOs().blockSize(path).value_or(1);
}

void TShredder::noteError(const std::string& path, const std::string& action,
                          std::error_code code) {
    if (lastError_.empty()) {
        lastError_ = ShredError{path, action, code};
    }
}

void TShredder::pollCancel(bool& userCancelled) {
    if (OnCheckForUserCancel) {
        OnCheckForUserCancel(*this, userCancelled);
        if (userCancelled) {
            throw EUserCancelled();
        }
    }
}

void TShredder::checkForCancel(const TKVXProgressDialog& own, const TKVXProgressDialog* parent,
                               bool& userCancelled) {
    if (own.UserCancelled() || (parent != nullptr && parent->UserCancelled())) {
        throw EUserCancelled();
    }
    pollCancel(userCancelled);
}

ShredResult TShredder::OverwriteFile(const std::string& path, bool segmentOnly, bool silent,
                                     TKVXProgressDialog* parentDialog, bool leaveFile) {
    return overwriteItem(path, path, segmentOnly, silent, parentDialog, leaveFile, true);
}

ShredResult TShredder::overwriteItem(const std::string& path, const std::string& shown,
                                     bool segmentOnly, bool silent,
                                     TKVXProgressDialog* parentDialog, bool leaveFile,
                                     bool allowDevice) {
    pf::Folder dir;
    std::string name;
    if (const std::error_code ec = os().openParentOf(path, dir, name)) {
        noteError(shown, "cannot open", ec);
        return ShredResult::failure;
    }
    return overwriteEntry(dir, name, shown, segmentOnly, silent, parentDialog, leaveFile,
                          allowDevice);
}

detail::RequestWriter::RequestWriter(const pf::File& file) : file_(file) {
    direct_ = !file.setDirectIo(true);
    on_ = direct_;
}

void detail::RequestWriter::setMode(bool direct) {
    if (direct != on_ && !file_.setDirectIo(direct)) {
        on_ = direct;
    }
}

std::error_code detail::RequestWriter::write(const std::uint8_t* data, std::size_t size,
                                             std::uint64_t length, std::uint64_t offset,
                                             std::uint64_t& written) {
    constexpr std::uint64_t kAlign = pf::kDirectIoAlignment;
    const bool aligned = reinterpret_cast<std::uintptr_t>(data) % kAlign == 0 && size % kAlign == 0 &&
                         length % kAlign == 0 && offset % kAlign == 0;
    setMode(direct_ && aligned);
    auto took = file_.writeRepeatedAt(data, size, length, offset);
    if (took.error() == std::errc::invalid_argument && on_) {
        // Refused after all (a device with larger blocks, say): through the
        // page cache from now on.
        direct_ = false;
        setMode(false);
        took = file_.writeRepeatedAt(data, size, length, offset);
    }
    written = took.value_or(0);
    return took.error();
}

namespace {

std::uint64_t bytesIn(const std::vector<pf::ByteRange>& ranges) {
    std::uint64_t bytes = 0;
    for (const pf::ByteRange& r : ranges) {
        bytes += r.length;
    }
    return bytes;
}

}  // namespace

// Writes one pass over every run, each run from the first byte of the pass
// buffer; `done` counts the bytes of the pass written so far. Returns
// false when a write or the pass data failed; raises EUserCancelled on
// cancellation.
bool TShredder::writePass(detail::RequestWriter& writer, const std::string& path,
                          const std::vector<pf::ByteRange>& ranges, std::int32_t pass,
                          TKVXProgressDialog& dialog, const TKVXProgressDialog* parentDialog,
                          std::int64_t& done, bool& userCancelled) {
    for (const pf::ByteRange& range : ranges) {
        std::uint64_t remaining = range.length;
        while (remaining > 0) {
            dialog.SetPosition64(done);
            Application().ProcessMessages();
            checkForCancel(dialog, parentDialog, userCancelled);
            if (OnOverwriteDataReq && !GeneratePassData(pass, passBuffer_)) {
                noteError(path, "no data for the pass", {});
                return false;
            }
            // A handler may have shrunk the buffer: never write past its end.
            const auto size = std::min(static_cast<std::size_t>(IntFileBufferSize), passBuffer_.size());
            // The method's data is the same buffer after buffer, so one
            // request names it many times; a handler's data goes one buffer
            // at a time. Every buffer starts at its first byte, as it always
            // has, so the bytes on the disk do not depend on the requests.
            std::uint64_t length = std::min<std::uint64_t>(
                remaining,
                OnOverwriteDataReq ? size : std::max<std::uint64_t>(size, detail::kRequestBytes / std::max<std::size_t>(size, 1) * size));
            if (writer.direct() && length > size && length % pf::kDirectIoAlignment != 0) {
                length = length / size * size;  // the short rest is a request of its own
            }
            std::uint64_t written = 0;
            const std::error_code ec =
                size == 0 ? std::error_code()
                          : writer.write(passBuffer_.data(), size, length, range.end() - remaining, written);
            // A write that takes nothing would never end the pass.
            if (ec || written == 0) {
                noteError(path, "cannot write", ec ? ec : std::make_error_code(std::errc::io_error));
                return false;
            }
            remaining -= written;
            done += static_cast<std::int64_t>(written);
        }
    }
    return true;
}

bool TShredder::writePasses(const pf::File& file, const std::string& path,
                            const std::vector<pf::ByteRange>& ranges, TKVXProgressDialog& dialog,
                            const TKVXProgressDialog* parentDialog, std::int32_t& passesDone) {
    bool userCancelled = false;
    // Whatever way the passes end (a failure, a cancel), the item's record
    // gets what they did.
    using V = ItemRecord::Verification;
    V verification = V::notRequested;
    struct Record {
        TShredder& shredder;
        const std::int32_t& passes;
        const V& verification;
        ~Record() { shredder.recordItem(passes, verification); }
    } record{*this, passesDone, verification};
    const std::int32_t passCount = PassCount();
    const std::string title = OnOverwriteDataReq ? TranslateText("Custom") : MethodTitle(IntMethod);
    const auto caption = [&](std::int32_t pass) {
        return SubstituteParams(TranslateText("Shredding (%1 pass %2/%3) %4"),
                                {title, std::int64_t{pass}, std::int64_t{passCount}, path});
    };
    const auto perPass = static_cast<std::int64_t>(bytesIn(ranges));
    std::uint64_t longest = 0;
    for (const pf::ByteRange& r : ranges) {
        longest = std::max(longest, r.length);
    }
    // Named before the range is set, whose update paints the window: a
    // window taken over from the previous file never shows a blank caption.
    dialog.SetCaption(caption(1));
    dialog.SetMin64(0);
    // The bytes a pass writes, holes left out; the bar starts again at each
    // pass.
    dialog.SetMax64(perPass);
    detail::RequestWriter writer(file);
    for (std::int32_t pass = 1; pass <= passCount; ++pass) {
        std::int64_t done = 0;
        dialog.SetCaption(caption(pass));
        dialog.SetPosition64(done);
        if (OnStartingFileOverwritePass) {
            OnStartingFileOverwritePass(*this, path, pass, passCount);
        }
        Application().ProcessMessages();
        checkForCancel(dialog, parentDialog, userCancelled);
        passBuffer_.resize(static_cast<std::size_t>(IntFileBufferSize));
        if (!OnOverwriteDataReq) {
            // Only the bytes the pass writes are generated; the generator
            // still advances over the whole buffer.
            const auto used = static_cast<std::size_t>(
                std::min<std::uint64_t>(longest, static_cast<std::uint64_t>(IntFileBufferSize)));
            detail::fillMethodData(IntMethod, pass, passBuffer_, used);
        }
        if (!writePass(writer, path, ranges, pass, dialog, parentDialog, done, userCancelled)) {
            return false;
        }
        // Each pass reaches the device before the next one starts.
        if (const std::error_code ec = file.flushData()) {
            noteError(path, "cannot write", ec);
            return false;
        }
        ++passesDone;
        dialog.SetPosition64(done);
    }
    if (!verifyWrites || perPass == 0) {
        return true;
    }
    if (OnOverwriteDataReq || passBuffer_.empty() || IntFileBufferSize <= 0) {
        verification = V::notApplicable;
        return true;
    }
    const bool same = verifyLastPass(file, path, ranges);
    verification = same ? V::passed : V::failed;
    return same;
}

bool TShredder::verifyLastPass(const pf::File& file, const std::string& path,
                               const std::vector<pf::ByteRange>& ranges) {
    // Past the page cache: what the disk gives back, not what was handed to
    // it. A file system that keeps no pages of its own (tmpfs) answers from
    // memory, which is where its data is.
    (void)file.setDirectIo(false);  // any buffer and length may be read then
    (void)file.dropCachedPages();
    const std::size_t size = std::min(static_cast<std::size_t>(IntFileBufferSize), passBuffer_.size());
    std::vector<std::uint8_t> read(std::size_t{1} << 20);
    for (const pf::ByteRange& range : ranges) {
        std::uint64_t done = 0;
        while (done < range.length) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(read.size(), range.length - done));
            const std::uint64_t offset = range.offset + done;
            const auto took = file.readAt(read.data(), want, offset);
            const std::error_code ec = took.error();
            const std::size_t got = took.value_or(0);
            if (ec || got == 0) {
                noteError(path, "cannot read back", ec ? ec : std::make_error_code(std::errc::io_error));
                return false;
            }
            // Every run of the last pass repeats the pass buffer from its start.
            for (std::size_t i = 0; i < got; ++i) {
                if (read[i] != passBuffer_[static_cast<std::size_t>((done + i) % size)]) {
                    // Only what differed and where: the disk reported no error.
                    noteError(path,
                              SubstituteParams(TranslateText("read back other bytes than written at offset %1"),
                                               {static_cast<std::int64_t>(offset + i)}),
                              {});
                    return false;
                }
            }
            done += got;
        }
    }
    return true;
}

void TShredder::recordItem(std::int32_t passesDone, ItemRecord::Verification verification) {
    using V = ItemRecord::Verification;
    itemRecord.passesDone = itemRecord.passesDone ? std::min(*itemRecord.passesDone, passesDone) : passesDone;
    // The worst outcome of the item's files: failed, then passed, then the rest.
    const auto rank = [](V v) { return v == V::failed ? 3 : v == V::passed ? 2 : v == V::notApplicable ? 1 : 0; };
    if (rank(verification) > rank(itemRecord.verification)) {
        itemRecord.verification = verification;
    }
}

// What the overwrite of one entry found and did, step after step.
struct TShredder::EntryOverwrite {
    EntryOverwrite(const pf::Folder& folder, const std::string& entry, const std::string& named)
        : dir(folder), name(entry), shown(named) {}
    const pf::Folder& dir;
    const std::string& name;
    const std::string& shown;  // the entry as the user named it
    bool failed = false;
    bool cancelled = false;
    bool isDevice = false;
    // True when the entry has no content of its own, or when all its passes
    // ran: only then may it be removed.
    bool overwritten = false;
    bool linkedInTree = false;
    bool entryOnly = false;        // an item with no content of its own
    bool clearedReadOnly = false;  // put back unless the file goes
    std::int32_t passesDone = 0;
    pf::EntryInfo info;
    // Kept open for the deletion that follows, which empties and stamps it.
    pf::File file;
    std::optional<std::uint64_t> keptLength;
    // The file's length before the passes and the end of the last run they
    // write (blocks past its end make it longer): a file that stays gets its
    // length back.
    std::optional<std::uint64_t> lengthBefore;
    std::uint64_t passReach = 0;
};

ShredResult TShredder::overwriteEntry(const pf::Folder& dir, const std::string& name,
                                      const std::string& shown, bool segmentOnly, bool silent,
                                      TKVXProgressDialog* parentDialog, bool leaveFile,
                                      bool allowDevice) {
    EntryOverwrite e(dir, name, shown);
    {
        TKVXProgressDialog dialog;
        dialog.SetShowTimeRemaining(true);
        try {
            if (!silent) {
                dialog.Show();
            }
            if (classifyEntry(e, allowDevice, leaveFile)) {
                overwriteContent(e, segmentOnly, leaveFile, dialog, parentDialog);
            }
        } catch (...) {
            // The cancellation, or anything else raised on the way, ends the
            // overwrite as cancelled.
            e.cancelled = true;
            // A file that one whole pass covered holds nothing of its own.
            e.overwritten = e.passesDone >= 1;
            if (!e.overwritten) {
                putBackLength(e);  // it stays as it was
            }
        }
    }
    // Its extended attributes go with the content, also when it is kept or
    // its passes were cancelled after a whole one. A device stays as it is.
    if (e.overwritten && e.file.isOpen() && !e.isDevice) {
        scrubAttributes(dir, e.file);
    }
    if (leaveFile && e.file.isOpen()) {
        closeKeptFile(e);
    }
    const ShredResult result = e.failed      ? ShredResult::failure
                               : e.cancelled ? ShredResult::cancelled
                                             : ShredResult::success;
    if (e.linkedInTree) {
        return unlinkOtherName(e);
    }
    if (e.overwritten && !e.failed && e.info.type == pf::EntryType::regular) {
        contentDestroyed(e.info.id);
    }
    return removeOverwritten(e, result, !leaveFile);
}

bool TShredder::classifyEntry(EntryOverwrite& e, bool allowDevice, bool leaveFile) {
    const std::error_code ec = e.dir.statAt(e.name, e.info);
    e.isDevice = !ec && allowDevice && e.info.type == pf::EntryType::blockDevice;
    std::string refusal;
    if (ec) {
        e.failed = true;
        noteError(e.shown, "cannot open", ec);
    } else if (e.info.mountRoot) {
        // What is mounted here is another file's or another file system's.
        e.failed = true;
        leaveMountPoint(e.shown);
    } else if (e.info.type == pf::EntryType::directory) {
        e.failed = true;
        noteError(e.shown, "is a folder", std::make_error_code(std::errc::is_a_directory));
    } else if (allowDevice && !(refusal = detail::refusalOf(e.dir, e.name, e.info)).empty()) {
        e.failed = true;
        noteError(e.shown, refusal, {});
    } else if (!leaveFile && !e.isDevice && !mayRemove(e.dir, e.info, e.shown)) {
        // Found before the first write: an entry that could be overwritten
        // but not removed would be left emptied under its name.
        e.failed = true;
    } else if (e.info.type != pf::EntryType::regular && !e.isDevice) {
        // A link, FIFO, socket or device met in a tree has no content of its
        // own to overwrite: it is only removed as an entry. A link named by
        // the user is said to be one: what it points to was not touched.
        e.overwritten = true;
        e.entryOnly = allowDevice;
    } else if (e.info.type == pf::EntryType::regular && e.info.links > 1 && !allowDevice) {
        // A file of a tree with other names: its content is theirs too, so
        // it is neither overwritten nor emptied; only this name goes.
        e.linkedInTree = true;
    } else if (IntFileBufferSize < 1) {
        e.failed = true;
        noteError(e.shown, "buffer size below 1", std::make_error_code(std::errc::invalid_argument));
    } else {
        return true;  // content to overwrite
    }
    return false;
}

namespace {

// Why a device must be left alone, as the user reads it.
struct DeviceRefusal {
    std::string action;
    std::error_code code;
};

// One user of a device in words: what uses it, or which part of it. A mount
// point is %1, filled in last, so that nothing in it is taken for a
// placeholder.
std::string describeDeviceUser(const pf::DeviceUser& u) {
    const std::string part = "/dev/" + u.part;
    const std::string user = "/dev/" + u.user;
    const bool itself = u.part.empty();
    switch (u.kind) {
        case pf::DeviceUser::Kind::mounted:
            return itself ? SubstituteParams(TranslateText("it is mounted on %1"), {u.user})
                          : SubstituteParams(TranslateText("%2 is mounted on %1"), {u.user, part});
        case pf::DeviceUser::Kind::swap:
            return itself ? TranslateText("it is swap space")
                          : SubstituteParams(TranslateText("%1 is swap space"), {part});
        case pf::DeviceUser::Kind::holder:
            return itself ? SubstituteParams(TranslateText("the device %1 is stacked on it"), {user})
                          : SubstituteParams(TranslateText("the device %1 is stacked on %2"), {user, part});
        case pf::DeviceUser::Kind::loop:
            return itself ? SubstituteParams(TranslateText("the loop device %1 is set up over it"), {user})
                          : SubstituteParams(TranslateText("the loop device %1 is set up over %2"),
                                             {user, part});
    }
    return {};
}

// Asked once the exclusive open of the device `device` was tried (`openError`
// is its answer): why the device must not be written, or none when nothing
// uses it. While the claim holds, nothing can claim the device anew; what
// claims nothing (a loop device over it) or is not on the device itself (a
// partition of it, the disk it is part of) is looked up here.
std::optional<DeviceRefusal> deviceRefusal(std::uint64_t device, std::error_code openError) {
    const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
    const auto users = pf::Os::defaultOs().blockDeviceUsers(device);
    if (!users) {
        // Not knowing is no licence to write over what may be in use.
        return DeviceRefusal{TranslateText("cannot tell whether it is in use, nothing was written"),
                             users.error()};
    }
    if (!users->empty()) {
        std::string uses;
        for (const pf::DeviceUser& u : *users) {
            uses += (uses.empty() ? "" : "; ") + describeDeviceUser(u);
        }
        return DeviceRefusal{SubstituteParams(TranslateText("is in use (%1), nothing was written"), {uses}),
                             busy};
    }
    if (openError) {
        // Claimed where this process cannot look: a mount in another mount
        // namespace, say, or another program holding it.
        return DeviceRefusal{
            TranslateText("is in use by the system or another program, nothing was written"), busy};
    }
    return std::nullopt;
}

}  // namespace

void TShredder::overwriteContent(EntryOverwrite& e, bool segmentOnly, bool leaveFile,
                                 TKVXProgressDialog& dialog, const TKVXProgressDialog* parentDialog) {
    e.clearedReadOnly = !e.isDevice && (attributesOf(e.info, e.name) & attr::kReadOnly) != 0 &&
                        !setAttributesAt(e.dir, e.name, attr::kNormal);
    // No write-through: each pass ends with one flush instead.
    std::error_code ec = e.dir.openFileAt(e.name, e.isDevice, e.file, &e.info.id, false);
    if (e.isDevice && (!ec || ec == std::errc::device_or_resource_busy)) {
        if (const auto refusal = deviceRefusal(e.info.deviceNumber, ec)) {
            (void)e.file.close();  // the claim goes with it
            e.failed = true;
            noteError(e.shown, refusal->action, refusal->code);
            return;
        }
    }
    if (ec) {
        e.failed = true;
        noteError(e.shown, "cannot open for writing", ec);
    } else if (const auto size = e.isDevice ? e.file.deviceLength() : e.file.size(); !size) {
        e.failed = true;
        noteError(e.shown, e.isDevice ? "cannot read the length of the device" : "cannot read the size",
                  size.error());
    } else {
        if (!e.isDevice) {
            e.lengthBefore = *size;
        }
        if (leaveFile && !e.isDevice) {
            e.keptLength = *size;
        }
        writeContent(e, *size, segmentOnly, dialog, parentDialog);
    }
    if (e.failed) {
        putBackLength(e);
    }
    // A close that fails may have lost what was written. A kept file is
    // closed later, whatever ends the passes.
    if (!leaveFile && (e.isDevice || e.failed) && (ec = e.file.close()) && !e.failed) {
        e.failed = true;
        e.overwritten = false;
        noteError(e.shown, "cannot close", ec);
    }
}

namespace {

// The runs of a file the passes write: those that have blocks of their own,
// widened to whole allocation units so that the slack of the last one is
// covered however the file system names it. A hole holds nothing and stays
// a hole: writing it would only take free space, which a sparse file larger
// than the free space would not find. When the runs cannot be told, the
// whole file, up to the end of its last unit.
std::vector<pf::ByteRange> passRanges(const pf::File& file, std::uint64_t rounded, std::uint32_t unit) {
    const auto allocated = file.allocatedRanges();
    if (!allocated) {
        return rounded > 0 ? std::vector<pf::ByteRange>{{0, rounded}} : std::vector<pf::ByteRange>{};
    }
    std::vector<pf::ByteRange> out;
    for (const pf::ByteRange& r : *allocated) {
        const std::uint64_t start = r.offset / unit * unit;
        const std::uint64_t end = (r.end() + unit - 1) / unit * unit;
        if (!out.empty() && start <= out.back().end()) {
            out.back().length = std::max(out.back().end(), end) - out.back().offset;
        } else {
            out.push_back({start, end - start});
        }
    }
    return out;
}

// The parts of `ranges` between `from` and `to`.
std::vector<pf::ByteRange> clipRanges(const std::vector<pf::ByteRange>& ranges, std::uint64_t from,
                                      std::uint64_t to) {
    std::vector<pf::ByteRange> out;
    for (const pf::ByteRange& r : ranges) {
        const std::uint64_t start = std::max(r.offset, from);
        const std::uint64_t end = std::min(r.end(), to);
        if (start < end) {
            out.push_back({start, end - start});
        }
    }
    return out;
}

}  // namespace

void TShredder::writeContent(EntryOverwrite& e, std::uint64_t size, bool segmentOnly,
                             TKVXProgressDialog& dialog, const TKVXProgressDialog* parentDialog) {
    // Whole allocation units of the file's own file system, so the slack of
    // its last one is covered however it is named.
    const std::uint32_t clusterSize = e.isDevice ? 1 : std::max<std::uint32_t>(1, e.file.blockSize().value_or(1));
    const std::uint64_t rounded = (size + clusterSize - 1) / clusterSize * clusterSize;
    // A device is written whole; a file where it has blocks of its own, the
    // blocks allocated past its end included.
    std::vector<pf::ByteRange> ranges =
        e.isDevice ? (size > 0 ? std::vector<pf::ByteRange>{{0, size}} : std::vector<pf::ByteRange>{})
                   : passRanges(e.file, rounded, clusterSize);
    if (segmentOnly) {
        // The segment within the file's length, up to the end of its last
        // unit; the holes in it stay holes.
        const std::int64_t total = std::min(static_cast<std::int64_t>(rounded) - IntSegmentOffset, IntSegmentLength);
        const std::uint64_t from = static_cast<std::uint64_t>(std::max<std::int64_t>(IntSegmentOffset, 0));
        ranges = total > 0 ? clipRanges(ranges, from, static_cast<std::uint64_t>(IntSegmentOffset + total))
                           : std::vector<pf::ByteRange>{};
        const bool covered = !ranges.empty();
        if (IntSegmentOffset >= static_cast<std::int64_t>(size)) {
            warn(e.shown, covered ? "the segment lies past the end of the file's data: only the "
                                    "slack of its last block was overwritten"
                                  : "the segment lies past the end of the file: nothing was "
                                    "overwritten");
        } else if (total <= 0) {
            warn(e.shown, "the segment is empty: nothing was overwritten");
        } else if (!covered) {
            warn(e.shown, "the segment lies in a hole of the file, which holds no data: nothing "
                          "was overwritten");
        }
    }
    if (e.info.links > 1) {
        warn(e.shown, "has other names (hard links): the content overwritten was theirs too");
    }
    // The passes themselves take the file to the end of the last run they
    // write.
    const std::uint64_t reach = std::max(rounded, ranges.empty() ? 0 : ranges.back().end());
    e.passReach = reach;
    e.failed = !writePasses(e.file, e.shown, ranges, dialog, parentDialog, e.passesDone);
    // Data written past the end meanwhile was not overwritten.
    if (const auto now = e.file.size(); !e.failed && !segmentOnly && now && *now > reach) {
        e.failed = true;
        noteError(e.shown, "grew while being overwritten, left in place", {});
    }
    e.overwritten = !e.failed;
}

void TShredder::putBackLength(EntryOverwrite& e) {
    // Only what the passes added: a file some other program made longer
    // meanwhile keeps what it wrote.
    if (!e.lengthBefore || !e.file.isOpen()) {
        return;
    }
    const auto now = e.file.size();
    if (now && *now > *e.lengthBefore && *now <= e.passReach) {
        (void)e.file.truncate(*e.lengthBefore);
    }
}

void TShredder::closeKeptFile(EntryOverwrite& e) {
    // A kept file keeps its length, however the passes ended; the slack past
    // it was overwritten all the same.
    if (e.keptLength && e.file.size().value_or(0) > *e.keptLength) {
        (void)e.file.truncate(*e.keptLength);
    }
    if (const std::error_code ec = e.file.close(); ec && !e.failed && !e.cancelled) {
        e.failed = true;
        noteError(e.shown, "cannot close", ec);
    }
}

ShredResult TShredder::unlinkOtherName(EntryOverwrite& e) {
    pf::EntryInfo now;
    std::error_code ec = e.dir.statAt(e.name, now);
    std::string target = e.name;
    if (!ec && now.id == e.info.id) {
        target = detail::renameAway(e.dir, e.name);
        ec = e.dir.statAt(target, now);
    }
    if (!ec && now.id != e.info.id) {
        ec = pf::staleEntryError();
    }
    if (ec || (ec = e.dir.unlinkAt(target))) {
        noteError(e.shown, "cannot delete", ec);
        return ShredResult::failure;
    }
    warn(e.shown, "has other names (hard links): its content lives on under them; only this name "
                  "was removed");
    linkedNames_.push_back({e.info.id.device, e.info.id.inode, warnings_.size() - 1});
    return ShredResult::success;
}

void TShredder::contentDestroyed(const pf::FileId& id) {
    // Overwritten only once no other name was left: every name the file had
    // went in this item, and nothing of it stays.
    for (const LinkedName& n : linkedNames_) {
        if (n.device == id.device && n.inode == id.inode && n.warning < warnings_.size()) {
            warnings_[n.warning].action =
                "had other names (hard links) in the same tree: its content was overwritten under "
                "the last of them; nothing of it stays";
        }
    }
}

ShredResult TShredder::removeOverwritten(EntryOverwrite& e, ShredResult result, bool mayRemove) {
    // A device stays in place: it is never renamed, truncated or removed.
    // Nothing is removed that was not overwritten.
    const bool removing = mayRemove && !e.isDevice && !e.failed && e.overwritten;
    if (e.clearedReadOnly && !removing) {
        (void)e.dir.chmodAt(e.name, e.info.mode);  // it stays: as it was found
    }
    // A file that was overwritten but is still there was not destroyed.
    if (removing && deleteEntry(e.dir, e.name, e.shown, FolderContent::emptyFilesOnly, &e.info.id,
                                &e.file) != ShredResult::success) {
        // A cancelled item that could not be removed is no cancel: it failed,
        // and the message names why.
        return result == ShredResult::success || result == ShredResult::cancelled
                   ? ShredResult::failure
                   : result;
    }
    // A link named by the user is said to be one: what it points to was not
    // touched. (Other entries without content are refused when named.)
    if (e.entryOnly) {
        warn(e.shown, removing ? "is a symbolic link, never followed: only the entry was removed"
                               : "is a symbolic link, never followed: nothing was overwritten");
    }
    return result;
}

void TShredder::leaveMountPoint(const std::string& shown) {
    noteError(shown, "is a mount point, left alone", {});
}

bool TShredder::mayRemove(const pf::Folder& dir, const pf::EntryInfo& info,
                          const std::string& shown) {
    const pf::RemovalCheck check = dir.removalCheck(info);
    switch (check.bar) {
        case pf::RemovalBar::none: return true;
        case pf::RemovalBar::folderAccess:
            noteError(shown, "cannot be removed (no write access to its folder), left as it was",
                      check.error);
            break;
        case pf::RemovalBar::stickyFolder:
            noteError(shown, "cannot be removed (another user's, in a sticky folder), left as it was",
                      check.error);
            break;
        case pf::RemovalBar::folderImmutable:
            noteError(shown,
                      "cannot be removed (its folder is immutable or append-only), left as it was",
                      check.error);
            break;
    }
    return false;
}

std::string detail::refusalOf(const pf::Folder& dir, const std::string& name,
                              const pf::EntryInfo& info) {
    if (info.type == pf::EntryType::other) {
        return TranslateText("refusing to shred a character device, FIFO or socket: it holds no "
                             "data of its own");
    }
    // A block device is the item itself wherever its node lies (devtmpfs).
    std::string kind;
    if (info.type == pf::EntryType::blockDevice || dir.pseudoFileSystemAt(name, kind) ||
        kind.empty()) {
        return {};
    }
    return SubstituteParams(TranslateText("refusing to shred an entry of %1, the kernel's own "
                                          "file system"),
                            {kind});
}

std::string TShredder::refusalOf(const std::string& path) {
    pf::Folder dir;
    std::string name;
    pf::EntryInfo info;
    if (pf::Os::defaultOs().openParentOf(path, dir, name) || dir.statAt(name, info)) {
        return {};
    }
    return detail::refusalOf(dir, name, info);
}

void TShredder::scrubAttributes(const pf::Folder& dir, const pf::File& file) {
    const auto listed = file.attributeNames();
    if (!listed || listed->empty()) {
        return;
    }
    const std::vector<std::string>& names = *listed;
    // Values the user may not change (security.*, say) stay as they are.
    bool overwrote = false;
    for (const std::string& attribute : names) {
        overwrote = !file.overwriteAttribute(attribute) || overwrote;
    }
    // On the disk before they are removed, or the blocks that held them would
    // keep the old values.
    if (overwrote) {
        (void)file.flushData();
        (void)dir.flushFileSystem();
    }
    for (const std::string& attribute : names) {
        (void)file.removeAttribute(attribute);
    }
}

ShredResult TShredder::ShredItem(const std::string& path, bool segmentOnly, bool silent,
                                 bool leaveFile) {
    // The system would take the path only up to a NUL byte: another item.
    if (path.find('\0') != std::string::npos) {
        noteError(path, "a path cannot hold a NUL byte", std::make_error_code(std::errc::invalid_argument));
        return ShredResult::failure;
    }
    // Resolved once here: later steps open the parent of this canonical
    // path (it holds no link) and work from handles; a tree's start folder is
    // pinned by its identity, so that no later look can see another tree.
    const auto resolved = os().resolveItemPath(path);
    if (const RootRefusal refusal =
            rootRefusal(path, {resolved ? std::optional<std::string>(*resolved) : std::nullopt, std::nullopt});
        refusal != RootRefusal::none) {
        noteError(path, rootRefusalText(refusal), {});
        return ShredResult::failure;
    }
    const std::string item = resolved ? *resolved : path;
    // Before anything is touched, also by an external program.
    if (const std::string refusal = refusalOf(item); !refusal.empty()) {
        noteError(path, refusal, {});
        return ShredResult::failure;
    }
    const std::uint32_t attributes = getFileAttributes(item, os());
    const auto clearAttributes = [&] {
        if (attributes != attr::kInvalid) {
            (void)setFileAttributes(
                item, attributes & ~(attr::kReadOnly | attr::kHidden | attr::kSystem), os());
        }
    };
    // A path that names nothing reports every bit set, and takes this branch.
    if ((attributes & attr::kDirectory) != 0) {
        return shredFolder(item, path, silent, clearAttributes);
    }
    const std::string shortPath = ToShortPath(item);
    if (FileDirUseInt) {
        // The overwrite clears a file's read-only attribute itself, and puts
        // it back when the file cannot be opened. A block device is
        // overwritten only when it is itself the item.
        return overwriteItem(resolved ? shortPath : path, path, segmentOnly, silent, nullptr,
                             leaveFile, true);
    }
    clearAttributes();
    startExternal(ExtFileExe, shortPath);
    return ShredResult::success;
}

}  // namespace nirvok
