// The overwriter: the passes over one entry, and what becomes of it after.
#include "engine/Overwriter.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "engine/EntryRemover.h"
#include "engine/ShredderInternal.h"
#include "sys/KVXGeneral.h"
#include "sys/KVXi18n.h"
#include "sys/FileAttributes.h"
#include "sys/platform/Os.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok {

platform::Os& Overwriter::os() const { return context_.os; }

namespace pf = platform;

ShredOutcome Overwriter::overwritePath(const std::string& path, const OverwriteRequest& request) {
    pf::Folder dir;
    std::string name;
    if (const std::error_code ec = os().openParentOf(path, dir, name)) {
        ShredOutcome out;
        out.fail(request.shown, "cannot open", ec);
        out.result = ShredResult::failure;
        return out;
    }
    return overwriteAt(dir, name, request);
}

namespace {

// The text of the exception being handled: its own, or a plain word for one
// that is no std::exception. Called only inside a catch block.
std::string currentExceptionText() {
    try {
        throw;
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unexpected error";
    }
}

std::uint64_t bytesIn(const std::vector<pf::ByteRange>& ranges) {
    std::uint64_t bytes = 0;
    for (const pf::ByteRange& r : ranges) {
        bytes += r.length;
    }
    return bytes;
}

}  // namespace

// What the overwrite of one entry found and did, step after step.
struct Overwriter::EntryOverwrite {
    EntryOverwrite(const pf::Folder& folder, const std::string& entry, const OverwriteRequest& asked)
        : dir(folder), name(entry), shown(asked.shown), request(asked) {}
    // What the entry is to the overwrite.
    enum class Kind {
        file,       // a regular file: its content is overwritten
        device,     // a block device named as the item: written whole, left in place
        entryOnly,  // a link, FIFO, socket or device met in a tree: removed as an entry
        namedLink,  // a link named as the item: removed as an entry, and said to be one
        otherName,  // a file of a tree with other names: only this name goes
    };
    // How far it got. Only an entry with no content of its own, one whose
    // passes all ran, or one cancelled after a whole pass may be removed.
    enum class Stage {
        checking,
        overwritten,      // every pass ran, or there was no content to write
        failed,           // it stays where it is
        cancelledBefore,  // cancelled before a whole pass: it stays as it was
        cancelledAfter,   // cancelled after a whole pass: nothing of its own is left
        stopped,          // another file of its batch failed before a pass was flushed:
                          // it stays as it was
    };
    // The file's length before the passes, its length now, and whether what
    // was written within it must reach the disk before the file first grows
    // past it.
    struct Growth {
        std::uint64_t dataEnd = 0;
        std::uint64_t length = 0;
        bool flushFirst = false;
    };
    bool isDevice() const { return kind == Kind::device; }
    bool failed() const { return stage == Stage::failed; }
    bool cancelled() const { return stage == Stage::cancelledBefore || stage == Stage::cancelledAfter; }
    bool overwritten() const { return stage == Stage::overwritten || stage == Stage::cancelledAfter; }
    void fail(const std::string& action, std::error_code code = {}) {
        stage = Stage::failed;
        out.fail(shown, action, code);
    }
    // Left as it was for another file's failure, and said so.
    void stop() {
        stage = Stage::stopped;
        out.warn(shown, detail::kStoppedByFailure);
    }

    const pf::Folder& dir;
    const std::string& name;
    const std::string& shown;  // the entry as the user named it
    const OverwriteRequest& request;
    ShredOutcome out;
    Kind kind = Kind::file;
    Stage stage = Stage::checking;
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
    // The runs the passes write, the bytes they hold (a pass), and the
    // file's data outside them.
    std::vector<pf::ByteRange> ranges;
    std::int64_t perPass = 0;
    std::uint64_t bytesLeft = 0;
    Growth growth;
    bool passesBegan = false;
    TShredder::ItemRecord::Verification verification = TShredder::ItemRecord::Verification::notRequested;
    std::optional<detail::RequestWriter> writer;
    // Where the pass at work stands: the run, what is left of it, and the
    // bytes of the pass written so far.
    std::size_t range = 0;
    std::optional<std::uint64_t> remaining;
    std::int64_t done = 0;
    // This entry's share of its item's work (its bytes times the passes),
    // the bytes its passes really write (whole blocks, holes left out), and
    // the part of its share done.
    std::int64_t work = 0;
    std::int64_t toWrite = 0;
    std::int64_t share = 0;
};

// Writes on in one pass over every run of `e`, from where the pass stopped.
// Every run holds the pass buffer again and again from its start, whatever
// the requests were; `e.done` counts the bytes of the pass written so far,
// which the window shows before each request. While the file has its own
// length (`growth.dataEnd`) no request crosses it: its own bytes are
// overwritten where they are before anything past them, and when
// `growth.flushFirst` is set the pass stops there (flushFirst), so that they
// reach the disk before the file first grows.
// A file system that keeps a small file's data in its own records (NTFS
// resident data, ext4 and btrfs inline data) moves it to a block of its own
// once the file grows, and the record would keep the old copy. Fails (the
// error noted) when the pass data failed or a write failed or took nothing;
// raises EUserCancelled on cancellation.
Overwriter::PassStep Overwriter::writePass(EntryOverwrite& e, std::int32_t pass, TKVXProgressDialog& dialog) {
    const ShredSettings& settings = context_.settings;
    TShredBlock& passBuffer = context_.passBuffer;
    const std::vector<pf::ByteRange>& ranges = e.ranges;
    auto& growth = e.growth;
    for (; e.range < ranges.size(); ++e.range, e.remaining.reset()) {
        const pf::ByteRange& range = ranges[e.range];
        std::uint64_t& remaining = e.remaining ? *e.remaining : e.remaining.emplace(range.length);
        while (remaining > 0) {
            const std::uint64_t at = range.end() - remaining;
            showWork(dialog, e, static_cast<std::int64_t>(pass - 1) * e.perPass + e.done);
            dialog.SetPosition64(e.done);
            context_.ui.processMessages();
            context_.cancel.check(&dialog, e.request.parentDialog);
            // At the file's own length while it must be flushed before it
            // grows: stopped before the data of what follows is asked for.
            if (growth.flushFirst && at >= growth.length) {
                return PassStep::flushFirst;
            }
            // Where a request stopped inside a buffer (at the file's length)
            // the next one goes on with the same buffer, so it is asked for
            // only at a buffer's start.
            const std::size_t bufferBytes =
                std::min(static_cast<std::size_t>(settings.bufferSize), passBuffer.size());
            const std::size_t phase =
                bufferBytes == 0 ? 0 : static_cast<std::size_t>((at - range.offset) % bufferBytes);
            if (phase == 0 && settings.customData && !settings.customData(pass, passBuffer)) {
                e.out.fail(e.shown, "no data for the pass");
                return PassStep::failed;
            }
            // A handler may have shrunk the buffer: never write past its end.
            const auto size = std::min(static_cast<std::size_t>(settings.bufferSize), passBuffer.size());
            const std::uint8_t* data = passBuffer.data() + std::min(phase, size);
            const std::size_t repeated = size - std::min(phase, size);
            // The method's data is the same buffer after buffer, so one
            // request names it many times; a handler's data goes one buffer
            // at a time, and so does the rest of a buffer.
            std::uint64_t want = std::min<std::uint64_t>(
                remaining, settings.customData || phase != 0 ? repeated : detail::largestRequest(size));
            // Once the file has grown past its length (the first pass), its
            // data lies in blocks of its own and a request may cross it.
            if (at < growth.dataEnd && growth.length <= growth.dataEnd) {
                want = std::min(want, growth.dataEnd - at);
            }
            const std::uint64_t length = e.writer->requestLength(want, repeated);
            if (growth.flushFirst && at + length > growth.length) {
                return PassStep::flushFirst;
            }
            std::uint64_t written = 0;
            const std::error_code ec =
                repeated == 0 ? std::error_code() : e.writer->write(data, repeated, length, at, written);
            // A write that takes nothing would never end the pass.
            if (ec || written == 0) {
                e.out.fail(e.shown, "cannot write", ec ? ec : pf::systemError(std::errc::io_error));
                return PassStep::failed;
            }
            growth.length = std::max(growth.length, at + written);
            remaining -= written;
            e.done += static_cast<std::int64_t>(written);
        }
    }
    return PassStep::done;
}

void Overwriter::flushEntries(const pf::Folder& dir, const std::vector<EntryOverwrite*>& group,
                              BatchFlush flush) {
    if (group.size() > 1 && flush == BatchFlush::fileSystem) {
        // A pass that wrote nothing (empty files) has nothing to flush.
        if (std::all_of(group.begin(), group.end(), [](const EntryOverwrite* e) { return e->perPass == 0; })) {
            return;
        }
        // syncfs writes out what every file of the group left in the page
        // cache and commits the journal; the flush of one file then empties
        // the device's own cache, which a file system whose journal had
        // nothing to commit may not have asked for.
        if (!dir.flushFileSystem()) {
            if (const std::error_code ec = group.front()->file.flushData()) {
                // The device refused the flush: no file of the group is sure
                // to be on it.
                for (EntryOverwrite* e : group) {
                    e->fail("cannot write", ec);
                }
            }
            return;
        }
        // syncfs answers for the whole file system, another program's files
        // too: each file's own flush tells which of the group failed.
    }
    for (EntryOverwrite* e : group) {
        if (const std::error_code ec = e->file.flushData()) {
            e->fail("cannot write", ec);
        }
    }
}

void Overwriter::runPasses(const pf::Folder& dir, const std::vector<EntryOverwrite*>& ready,
                           TKVXProgressDialog& dialog, BatchFlush flush) {
    const ShredSettings& settings = context_.settings;
    TShredBlock& passBuffer = context_.passBuffer;
    const std::int32_t passCount = settings.passCount;
    std::uint64_t longest = 0;
    for (const EntryOverwrite* e : ready) {
        for (const pf::ByteRange& r : e->ranges) {
            longest = std::max(longest, r.length);
        }
    }
    // Named before the range is set, whose update paints the window: a
    // window taken over from the previous file never shows a blank caption.
    dialog.SetCaption(passCaption(1, ready.front()->shown));
    dialog.SetMin64(0);
    // A small file's pass goes through the page cache when the pass is
    // flushed for the whole batch at once: the file system then writes out
    // the batch together, many requests in flight, where direct requests
    // would wait for the device one after another.
    const bool together = ready.size() > 1 && flush == BatchFlush::fileSystem;
    for (EntryOverwrite* e : ready) {
        e->writer.emplace(e->file, !together);
        e->toWrite = e->perPass * passCount;
    }
    const auto live = [&] {
        std::vector<EntryOverwrite*> out;
        for (EntryOverwrite* e : ready) {
            if (!e->failed()) {
                out.push_back(e);
            }
        }
        return out;
    };
    // Starts the pass over `e`: the window shows it, the handlers hear of
    // it, and a cancel is looked for.
    const auto startPass = [&](EntryOverwrite& e, std::int32_t pass) {
        e.done = 0;
        e.range = 0;
        e.remaining.reset();
        dialog.SetCaption(passCaption(pass, e.shown));
        // The bytes a pass writes, holes left out; the bar starts again at
        // each pass.
        dialog.SetMax64(e.perPass);
        dialog.SetPass(pass, passCount);
        showWork(dialog, e, (pass - 1) * e.perPass);
        dialog.SetPosition64(0);
        if (settings.passStarting) {
            settings.passStarting(e.shown, pass, passCount);
        }
        context_.ui.processMessages();
        context_.cancel.check(&dialog, e.request.parentDialog);
    };
    // Writes on in the pass of each entry of `group` (started first when
    // `start`); those that stopped to flush their own bytes first are
    // gathered in `stopped`. An exception other than a cancel is the
    // entry's own failure.
    // A file that fails before any pass of the batch was flushed ends the
    // passes of all: the others stay as they were, as the files after a
    // failing one always have. Once a pass is on the device, the others
    // are finished.
    bool ended = false;
    const auto noteFailure = [&](const EntryOverwrite& e, std::int32_t pass) {
        ended = ended || (e.failed() && pass == 1 && ready.size() > 1);
    };
    const auto writeOn = [&](const std::vector<EntryOverwrite*>& group, std::int32_t pass, bool start,
                             std::vector<EntryOverwrite*>& stopped) {
        for (EntryOverwrite* e : group) {
            if (ended) {
                return;
            }
            try {
                if (start) {
                    startPass(*e, pass);
                }
                const PassStep step = writePass(*e, pass, dialog);
                if (step == PassStep::flushFirst) {
                    stopped.push_back(e);
                } else if (step == PassStep::failed) {
                    e->stage = EntryOverwrite::Stage::failed;
                }
            } catch (const EUserCancelled&) {
                throw;
            } catch (...) {
                e->fail(currentExceptionText());
            }
            noteFailure(*e, pass);
        }
    };
    for (std::int32_t pass = 1; pass <= passCount; ++pass) {
        passBuffer.resize(static_cast<std::size_t>(settings.bufferSize));
        if (!settings.customData) {
            // Only the bytes the pass writes are generated; the generator
            // still advances over the whole buffer.
            const auto used = static_cast<std::size_t>(
                std::min<std::uint64_t>(longest, static_cast<std::uint64_t>(settings.bufferSize)));
            detail::fillMethodData(settings.method, pass, passBuffer, used, os());
        }
        std::vector<EntryOverwrite*> group;
        writeOn(live(), pass, true, group);
        // Files whose own bytes must reach the disk before they grow: one
        // flush for all of them, then their passes go on.
        while (!group.empty() && !ended) {
            flushEntries(dir, group, flush);
            std::vector<EntryOverwrite*> resumed;
            for (EntryOverwrite* e : group) {
                noteFailure(*e, pass);
                if (!e->failed()) {
                    e->growth.flushFirst = false;
                    resumed.push_back(e);
                }
            }
            group.clear();
            writeOn(resumed, pass, false, group);
        }
        // Each pass reaches the device before the next one starts.
        const std::vector<EntryOverwrite*> written = live();
        if (written.empty() || ended) {
            return;
        }
        flushEntries(dir, written, flush);
        for (EntryOverwrite* e : written) {
            if (!e->failed()) {
                ++e->passesDone;
                showWork(dialog, *e, pass * e->perPass);
                dialog.SetPosition64(e->done);
            }
        }
    }
}

std::string Overwriter::passCaption(std::int32_t pass, const std::string& path) const {
    const ShredSettings& settings = context_.settings;
    const std::string title =
        settings.customData ? TranslateText("Custom") : TShredder::MethodTitle(settings.method);
    return SubstituteParams(TranslateText("Shredding (%1 pass %2/%3) %4"),
                            {title, std::int64_t{pass}, std::int64_t{settings.passCount}, path});
}

void Overwriter::showWork(TKVXProgressDialog& dialog, EntryOverwrite& e, std::int64_t written) {
    // This entry's share of the item, in proportion to what its passes wrote:
    // the runs they write are whole blocks, the share counts the data.
    __extension__ using Wide = __int128;
    const std::int64_t share =
        e.toWrite <= 0 ? 0
                       : static_cast<std::int64_t>(static_cast<Wide>(e.work) *
                                                   std::clamp<std::int64_t>(written, 0, e.toWrite) / e.toWrite);
    batchShares_ += share - e.share;
    e.share = share;
    ItemProgress progress{e.share, e.work, 1, 1};
    if (tally_ != nullptr) {
        if (!tally_->started) {
            tally_->started = dialog.Clock();
        }
        // The files of a batch are written pass by pass side by side: the
        // folder has come as far as all their shares (batchShares_).
        // The files of a batch come round again at each pass: the window
        // counts up to the furthest one met, and never back.
        shownFile_ = std::max(shownFile_, e.request.fileNumber > 0 ? e.request.fileNumber : tally_->file);
        const std::int64_t number = shownFile_;
        // A file that grew since it was counted cannot take the folder past
        // its end.
        progress = {std::min(tally_->workDone + batchShares_, tally_->work), tally_->work,
                    std::max<std::int64_t>(1, std::min(number, tally_->files)), tally_->files};
        dialog.SetWorkStarted(*tally_->started);
        dialog.SetBarFollowsWork(true);
        dialog.SetFileCount(progress.file, progress.files);
    }
    dialog.SetWork(progress.workDone, progress.workTotal);
    if (context_.settings.progress) {
        context_.settings.progress(progress);
    }
}

bool Overwriter::verifyLastPass(const pf::File& file, const std::string& path,
                                const std::vector<pf::ByteRange>& ranges, ShredOutcome& out) {
    const TShredBlock& passBuffer = context_.passBuffer;
    // Past the page cache: what the disk gives back, not what was handed to
    // it. A file system that keeps no pages of its own (tmpfs) answers from
    // memory, which is where its data is.
    (void)file.setDirectIo(false);  // any buffer and length may be read then
    (void)file.dropCachedPages();
    const std::size_t size = std::min(static_cast<std::size_t>(context_.settings.bufferSize), passBuffer.size());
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
                out.fail(path, "cannot read back", ec ? ec : pf::systemError(std::errc::io_error));
                return false;
            }
            // Every run of the last pass repeats the pass buffer from its start.
            for (std::size_t i = 0; i < got; ++i) {
                if (read[i] != passBuffer[static_cast<std::size_t>((done + i) % size)]) {
                    // Only what differed and where: the disk reported no error.
                    out.fail(path,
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


ShredOutcome Overwriter::overwriteAt(const pf::Folder& dir, const std::string& name,
                                     const OverwriteRequest& request) {
    std::vector<ShredOutcome> outcomes =
        overwriteBatch(dir, {BatchEntry{name, request}}, BatchFlush::eachFile);
    return std::move(outcomes.front());
}

std::vector<ShredOutcome> Overwriter::overwriteBatch(const pf::Folder& dir,
                                                     const std::vector<BatchEntry>& entries,
                                                     BatchFlush flush) {
    std::vector<std::unique_ptr<EntryOverwrite>> batch;
    for (const BatchEntry& entry : entries) {
        batch.push_back(std::make_unique<EntryOverwrite>(dir, entry.name, entry.request));
    }
    if (batch.empty()) {
        return {};
    }
    EntryOverwrite& lead = *batch.front();
    tally_ = lead.request.tally;
    removalChecks_.clear();
    blockSize_.reset();
    batchShares_ = 0;
    {
        const std::unique_ptr<TKVXProgressDialog> dialog = context_.ui.newProgressDialog();
        dialog->SetShowTimeRemaining(true);
        if (tally_ != nullptr) {
            const std::int64_t number = lead.request.fileNumber > 0 ? lead.request.fileNumber : tally_->file;
            dialog->SetFileCount(std::max<std::int64_t>(1, std::min(number, tally_->files)), tally_->files);
        }
        // Those whose content was opened, and those of them whose passes may
        // begin.
        std::vector<EntryOverwrite*> opened;
        std::vector<EntryOverwrite*> ready;
        try {
            if (!lead.request.silent) {
                dialog->Show();
            }
            if (tally_ != nullptr) {
                // A window taken over from the folder's previous file goes
                // on showing the folder, not a blank state, while this file
                // is looked at and opened.
                dialog->SetCaption(passCaption(1, lead.shown));
                dialog->SetPass(1, context_.settings.passCount);
                showWork(*dialog, lead, 0);
                dialog->SetPosition64(0);
            }
        } catch (...) {
            const std::string text = currentExceptionText();
            for (auto& e : batch) {
                e->fail(text);
            }
        }
        bool failedBefore = false;
        for (auto& e : batch) {
            // The files after one that could not be checked or opened stay
            // untouched, as the files after a failing one always have; those
            // before it are overwritten.
            if (failedBefore) {
                if (!e->failed()) {
                    e->stop();
                }
                continue;
            }
            try {
                if (!e->failed() && classifyEntry(*e)) {
                    opened.push_back(e.get());
                    if (openContent(*e)) {
                        ready.push_back(e.get());
                    }
                }
            } catch (...) {
                e->fail(currentExceptionText());
            }
            failedBefore = e->failed();
        }
        try {
            if (!ready.empty()) {
                for (EntryOverwrite* e : ready) {
                    e->passesBegan = true;
                }
                runPasses(dir, ready, *dialog, flush);
                for (EntryOverwrite* e : ready) {
                    if (e->failed()) {
                        continue;
                    }
                    if (e->passesDone < context_.settings.passCount) {
                        // Ended by another file's failure before a pass of
                        // its own was on the device.
                        e->stop();
                        continue;
                    }
                    checkContent(*e);
                }
            }
        } catch (const EUserCancelled&) {
            for (EntryOverwrite* e : ready) {
                if (e->stage == EntryOverwrite::Stage::checking) {
                    // A file that one whole pass covered holds nothing of its own.
                    e->stage = e->passesDone >= 1 ? EntryOverwrite::Stage::cancelledAfter
                                                  : EntryOverwrite::Stage::cancelledBefore;
                    if (!e->overwritten()) {
                        putBackLength(*e);  // it stays as it was
                    }
                }
            }
        } catch (...) {
            // Anything else (a failed allocation, a handler's exception) is
            // no cancel: the entries not overwritten stay, and the exception
            // says why.
            const std::string text = currentExceptionText();
            for (EntryOverwrite* e : ready) {
                if (e->stage == EntryOverwrite::Stage::checking) {
                    e->fail(text);
                }
            }
        }
        for (EntryOverwrite* e : ready) {
            // Whatever way the passes ended, the item's record gets what
            // they did.
            e->out.recordPasses(e->passesDone, e->verification, static_cast<std::uint64_t>(e->perPass),
                                e->bytesLeft);
        }
        for (EntryOverwrite* e : opened) {
            if (!e->cancelled()) {
                endContent(*e);
            }
        }
    }
    std::vector<ShredOutcome> outcomes;
    for (auto& e : batch) {
        outcomes.push_back(finishEntry(dir, *e));
    }
    return outcomes;
}

ShredOutcome Overwriter::finishEntry(const pf::Folder& dir, EntryOverwrite& e) {
    // The folder's count goes on past this file however it ended: it was
    // counted, and it is behind.
    if (tally_ != nullptr && e.info.type == pf::EntryType::regular) {
        const std::int64_t counted = static_cast<std::int64_t>(e.info.size) * context_.settings.passCount;
        tally_->workDone = std::min(tally_->workDone + counted, tally_->work);
    }
    // Its extended attributes go with the content, also when it is kept or
    // its passes were cancelled after a whole one. A device stays as it is.
    if (e.overwritten() && e.file.isOpen() && !e.isDevice()) {
        scrubAttributes(dir, e.file);
    }
    if (e.request.keepFile && e.file.isOpen()) {
        closeKeptFile(e);
    }
    const ShredResult result = e.failed() || e.stage == EntryOverwrite::Stage::stopped ? ShredResult::failure
                               : e.cancelled()                                          ? ShredResult::cancelled
                                                                                        : ShredResult::success;
    if (e.kind == EntryOverwrite::Kind::otherName) {
        e.out.result = unlinkOtherName(e);
    } else {
        if (e.overwritten() && e.info.type == pf::EntryType::regular) {
            e.out.contentDestroyed(e.info.id.device, e.info.id.inode);
        }
        e.out.result = removeOverwritten(e, result);
    }
    // This outcome is this entry's alone: its counts are the file's.
    if (e.info.type == pf::EntryType::regular) {
        e.out.record.files.push_back({e.shown, e.info.size, e.out.record.bytesOverwritten,
                                      e.out.record.bytesLeft, e.out.result});
    }
    return std::move(e.out);
}


pf::RemovalCheck Overwriter::removalCheck(const EntryOverwrite& e) {
    // Within a batch the folder is the same for every entry, and what may
    // differ between them is only whose each is (a sticky folder).
    for (const auto& [owner, check] : removalChecks_) {
        if (owner == e.info.owner) {
            return check;
        }
    }
    const pf::RemovalCheck check = e.dir.removalCheck(e.info);
    removalChecks_.emplace_back(e.info.owner, check);
    return check;
}

bool Overwriter::classifyEntry(EntryOverwrite& e) {
    using Kind = EntryOverwrite::Kind;
    const bool allowDevice = e.request.origin == EntryOrigin::namedItem;
    const bool leaveFile = e.request.keepFile;
    const std::error_code ec = e.dir.statAt(e.name, e.info);
    if (!ec && allowDevice && e.info.type == pf::EntryType::blockDevice) {
        e.kind = Kind::device;
    }
    std::string refusal;
    if (ec) {
        e.fail("cannot open", ec);
    } else if (e.info.mountRoot) {
        // What is mounted here is another file's or another file system's.
        e.stage = EntryOverwrite::Stage::failed;
        detail::leaveMountPoint(e.out, e.shown);
    } else if (e.info.type == pf::EntryType::directory) {
        e.fail("is a folder", pf::systemError(std::errc::is_a_directory));
    } else if (allowDevice && !(refusal = detail::refusalOf(e.dir, e.name, e.info)).empty()) {
        e.fail(refusal);
    } else if (!leaveFile && !e.isDevice() && !detail::mayRemove(removalCheck(e), e.shown, e.out)) {
        // Found before the first write: an entry that could be overwritten
        // but not removed would be left emptied under its name.
        e.stage = EntryOverwrite::Stage::failed;
    } else if (e.info.type != pf::EntryType::regular && !e.isDevice()) {
        // A link, FIFO, socket or device met in a tree has no content of its
        // own to overwrite: it is only removed as an entry. A link named by
        // the user is said to be one: what it points to was not touched.
        e.stage = EntryOverwrite::Stage::overwritten;
        e.kind = allowDevice ? Kind::namedLink : Kind::entryOnly;
    } else if (e.info.type == pf::EntryType::regular && e.info.links > 1 && !allowDevice) {
        // A file of a tree with other names: its content is theirs too, so
        // it is neither overwritten nor emptied; only this name goes.
        e.kind = Kind::otherName;
    } else if (context_.settings.bufferSize < 1) {
        e.fail("buffer size below 1", pf::systemError(std::errc::invalid_argument));
    } else {
        return true;  // content to overwrite
    }
    return false;
}

namespace {

// One user of a device in words: what uses it, or which part of it. A mount
// point is %1, filled in last, so that nothing in it is taken for a
// placeholder.
std::string describeDeviceUser(const pf::DeviceUser& u) {
    const std::string part = pf::devicePath(u.part);
    const std::string user = pf::devicePath(u.user);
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
}  // namespace

std::optional<detail::DeviceRefusal> detail::deviceRefusal(pf::Os& os, std::uint64_t device,
                                                           std::error_code openError) {
    const auto busy = pf::systemError(std::errc::device_or_resource_busy);
    const auto users = os.blockDeviceUsers(device);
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

bool Overwriter::openContent(EntryOverwrite& e) {
    const bool isDevice = e.isDevice();
    const bool leaveFile = e.request.keepFile;
    e.clearedReadOnly = !isDevice && (attributesOf(e.info, e.name) & attr::kReadOnly) != 0 &&
                        !setAttributesAt(e.dir, e.name, attr::kNormal);
    // No write-through: each pass ends with one flush instead.
    const std::error_code ec = e.dir.openFileAt(
        e.name, pf::FileOpening{.allowBlockDevice = isDevice, .expected = &e.info.id, .writeThrough = false},
        e.file);
    if (isDevice && (!ec || ec == std::errc::device_or_resource_busy)) {
        if (const auto refusal = detail::deviceRefusal(os(), e.info.deviceNumber, ec)) {
            (void)e.file.close();  // the claim goes with it
            e.fail(refusal->action, refusal->code);
            return false;
        }
    }
    if (ec) {
        e.fail("cannot open for writing", ec);
        return false;
    }
    const auto size = isDevice ? e.file.deviceLength() : e.file.size();
    if (!size) {
        e.fail(isDevice ? "cannot read the length of the device" : "cannot read the size", size.error());
        return false;
    }
    if (!isDevice) {
        e.lengthBefore = *size;
    }
    if (leaveFile && !isDevice) {
        e.keptLength = *size;
    }
    planContent(e, *size);
    return true;
}

void Overwriter::endContent(EntryOverwrite& e) {
    if (e.failed() || e.stage == EntryOverwrite::Stage::stopped) {
        putBackLength(e);
    }
    // A close that fails may have lost what was written. A kept file is
    // closed later, whatever ends the passes.
    std::error_code ec;
    if (!e.request.keepFile && (e.isDevice() || e.failed()) && (ec = e.file.close()) && !e.failed()) {
        e.fail("cannot close", ec);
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

void Overwriter::planContent(EntryOverwrite& e, std::uint64_t size) {
    const ShredSettings& settings = context_.settings;
    const bool segmentOnly = e.request.segmentOnly;
    // Whole allocation units of the file's own file system, so the slack of
    // its last one is covered however it is named.
    // The entries of a batch share their folder's file system, and so its
    // allocation unit.
    if (!e.isDevice() && !blockSize_) {
        blockSize_ = std::max<std::uint32_t>(1, e.file.blockSize().value_or(1));
    }
    const std::uint32_t clusterSize = e.isDevice() ? 1 : *blockSize_;
    const std::uint64_t rounded = (size + clusterSize - 1) / clusterSize * clusterSize;
    // A device is written whole; a file where it has blocks of its own, the
    // blocks allocated past its end included.
    std::vector<pf::ByteRange> ranges =
        e.isDevice() ? (size > 0 ? std::vector<pf::ByteRange>{{0, size}} : std::vector<pf::ByteRange>{})
                   : passRanges(e.file, rounded, clusterSize);
    const std::uint64_t whole = bytesIn(ranges);
    if (segmentOnly) {
        // The segment within the file's length, up to the end of its last
        // unit; the holes in it stay holes.
        const std::int64_t offset = settings.segmentOffset;
        const std::int64_t total = std::min(static_cast<std::int64_t>(rounded) - offset, settings.segmentLength);
        const std::uint64_t from = static_cast<std::uint64_t>(std::max<std::int64_t>(offset, 0));
        ranges = total > 0 ? clipRanges(ranges, from, static_cast<std::uint64_t>(offset + total))
                           : std::vector<pf::ByteRange>{};
        const bool covered = !ranges.empty();
        if (offset >= static_cast<std::int64_t>(size)) {
            e.out.warn(e.shown, covered ? "the segment lies past the end of the file's data: only the "
                                    "slack of its last block was overwritten"
                                  : "the segment lies past the end of the file: nothing was "
                                    "overwritten");
        } else if (total <= 0) {
            e.out.warn(e.shown, "the segment is empty: nothing was overwritten");
        } else if (!covered) {
            e.out.warn(e.shown, "the segment lies in a hole of the file, which holds no data: nothing "
                          "was overwritten");
        }
    }
    if (e.info.links > 1) {
        e.out.warn(e.shown, "has other names (hard links): the content overwritten was theirs too");
    }
    // The passes themselves take the file to the end of the last run they
    // write.
    const std::uint64_t reach = std::max(rounded, ranges.empty() ? 0 : ranges.back().end());
    e.passReach = reach;
    // Counted as the item was counted before the run: the data, each pass.
    e.work = static_cast<std::int64_t>(segmentOnly ? bytesIn(ranges) : size) * settings.passCount;
    // A file shorter than a block, or than the largest record a file system
    // keeps data in (NTFS's are at most 4 KiB), may have its data there: what
    // each pass writes within its length goes to the disk before the file
    // grows, or the record would keep the old copy.
    EntryOverwrite::Growth growth{size, size, false};
    growth.flushFirst = !e.isDevice() && size > 0 && size < std::max<std::uint64_t>(clusterSize, 4096);
    e.ranges = std::move(ranges);
    e.perPass = static_cast<std::int64_t>(bytesIn(e.ranges));
    e.bytesLeft = whole - bytesIn(e.ranges);
    e.growth = growth;
}

void Overwriter::checkContent(EntryOverwrite& e) {
    const ShredSettings& settings = context_.settings;
    using V = TShredder::ItemRecord::Verification;
    if (settings.verifyWrites && e.perPass != 0) {
        if (settings.customData || context_.passBuffer.empty() || settings.bufferSize <= 0) {
            e.verification = V::notApplicable;
        } else {
            const bool same = verifyLastPass(e.file, e.shown, e.ranges, e.out);
            e.verification = same ? V::passed : V::failed;
            if (!same) {
                e.stage = EntryOverwrite::Stage::failed;
                return;
            }
        }
    }
    // Data written past the end meanwhile was not overwritten.
    if (const auto now = e.file.size(); !e.request.segmentOnly && now && *now > e.passReach) {
        e.fail("grew while being overwritten, left in place");
        return;
    }
    e.stage = EntryOverwrite::Stage::overwritten;
}

void Overwriter::putBackLength(EntryOverwrite& e) {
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

void Overwriter::closeKeptFile(EntryOverwrite& e) {
    // A kept file keeps its length, however the passes ended; the slack past
    // it was overwritten all the same.
    if (e.keptLength && e.file.size().value_or(0) > *e.keptLength) {
        (void)e.file.truncate(*e.keptLength);
    }
    if (const std::error_code ec = e.file.close(); ec && !e.failed() && !e.cancelled()) {
        e.fail("cannot close", ec);
    }
}

ShredResult Overwriter::unlinkOtherName(EntryOverwrite& e) {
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
        e.out.fail(e.shown, "cannot delete", ec);
        return ShredResult::failure;
    }
    e.out.warn(e.shown, "has other names (hard links): its content lives on under them; only this name "
                        "was removed");
    e.out.linkedNameRemoved(e.info.id.device, e.info.id.inode, e.info.size);
    context_.settings.destroyed(e.shown, DestroyedEntry::file);
    return ShredResult::success;
}

ShredResult Overwriter::removeOverwritten(EntryOverwrite& e, ShredResult result) {
    // A device stays in place: it is never renamed, truncated or removed.
    // Nothing is removed that was not overwritten.
    const bool removing = !e.request.keepFile && !e.isDevice() && !e.failed() && e.overwritten();
    if (e.clearedReadOnly && !removing) {
        (void)e.dir.chmodAt(e.name, e.info.mode);  // it stays: as it was found
    }
    // A file kept or a device had every pass: its content is gone, the
    // entry stays.
    if (!removing && result == ShredResult::success && e.stage == EntryOverwrite::Stage::overwritten &&
        e.request.origin == EntryOrigin::namedItem &&
        (e.isDevice() || (e.request.keepFile && e.kind == EntryOverwrite::Kind::file))) {
        context_.settings.destroyed(e.shown, DestroyedEntry::kept);
    }
    if (removing) {
        ShredOutcome removed = EntryRemover(context_).removeAt(
            e.dir, e.name, e.shown, FolderContent::emptyFilesOnly, &e.info.id, &e.file);
        const ShredResult r = removed.result;
        e.out.absorb(std::move(removed));
        // A file that was overwritten but is still there was not destroyed.
        // A cancelled item that could not be removed is no cancel: it
        // failed, and the message names why.
        if (r != ShredResult::success) {
            return result == ShredResult::success || result == ShredResult::cancelled
                       ? ShredResult::failure
                       : result;
        }
    }
    // A link named by the user is said to be one: what it points to was not
    // touched. (Other entries without content are refused when named.)
    if (e.kind == EntryOverwrite::Kind::namedLink) {
        e.out.warn(e.shown, removing ? "is a symbolic link, never followed: only the entry was removed"
                                     : "is a symbolic link, never followed: nothing was overwritten");
    }
    return result;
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

void Overwriter::scrubAttributes(const pf::Folder& dir, const pf::File& file) {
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

}  // namespace nirvok
