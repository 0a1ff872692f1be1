/*
 * Gathers what is learned about a run while it goes on and turns it into one JSON document at its
 * end. begin looks an item up in the file system and opens an entry, and end completes the newest
 * entry; the free-space pair does the same with a slot of its own. json walks these entries,
 * judges each by its outcome and warnings, and draws the totals and the claim from those
 * judgements. The helpers turn enums, engine texts and raw path bytes into codes and printable
 * text. begin has to run before an item is touched, because it reads the kind and size from the
 * disk.
 */
#include "front/RunReport.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "front/Version.h"
#include "sys/platform/Os.h"

namespace nirvok {

namespace pf = platform;
using Json = nlohmann::ordered_json;

namespace {

// A code and the text beside it in the user's language.
Json coded(const std::string& code, const std::string& text) { return Json{{"code", code}, {"text", text}}; }

// Tells whether bytes can stand in JSON text unchanged; on false, putPath and json add a base64
// copy. It steps from lead byte to lead byte, and an empty string passes. Example: E2 82 AC is a
// three-byte form, so point starts at 2, becomes 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364,
// which is U+20AC.
bool validUtf8(const std::string& text) {
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char c = byte(i);
        std::size_t more = 0;
        std::uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // The range starts at C2 because C0 and C1 could begin nothing but overlong forms of
            // ASCII. That is why the check after the loop needs no lower bound for two-byte forms.
            more = 1;
            point = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            point = c & 0x07;
        } else {
            // A continuation byte without a lead (80 to BF) ends here, and so do C0, C1 and F5 to
            // FF.
            return false;
        }
        // The last byte of the sequence would be at i + more, so that index must exist before the
        // loop reads it. With E9 as the last byte of a four-byte string, 3 + 2 is not below 4 and
        // the text is refused.
        if (i + more >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte brings six bits, the highest first.
            point = (point << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and points past Unicode's end.
        if ((more == 2 && point < 0x800) || (more == 3 && (point < 0x10000 || point > 0x10FFFF)) ||
            (point >= 0xD800 && point <= 0xDFFF)) {
            // E0 80 80 gives 0, below 0x800; ED A0 80 gives the surrogate D800; F4 90 80 80 gives
            // 110000, just past the end.
            return false;
        }
        i += more + 1;
    }
    return true;
}

// Standard base64 with padding, three bytes to four digits; an empty string gives an empty string.
// The casts to unsigned char matter: a negative char would be sign-extended and spill ones over
// the neighbouring bits.
std::string base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size, not i < size - 2, since the unsigned subtraction would wrap for
    // strings shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
        // v holds 24 bits, so v >> 18 is at most 63 and needs no mask. The bytes "abc" split into
        // 24, 22, 9 and 35, which are the digits YWJj.
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
    }
    // One byte is left over: its 8 bits fill two digits, the second padded with zero bits. A lone
    // FF gives 63 and 48, hence "/w==".
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        // Two bytes are left over: 16 bits fill three digits. FF FE gives 63, 63 and 56, hence
        // "//4=".
        const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
    }
    return out;
}

// A path under `key`: names are bytes, so one that is not UTF-8 is written
// readable (each byte that is not replaced by U+FFFD when dumped) and, under
// `key`_base64, exactly.
void putPath(Json& object, const std::string& key, const std::string& path) {
    object[key] = path;
    // The second key appears just for names that need it, so a reader should prefer it when it is
    // there. For the bytes 61 FF under "path", "path_base64" holds "Yf8=".
    if (!validUtf8(path)) {
        object[key + "_base64"] = base64(path);
    }
}

// Scripts compare these strings, so a code has to stay as it is even if its enumerator is renamed.
// A value outside the enum becomes "unknown".
std::string reachCode(ReachWarning w) {
    switch (w) {
        case ReachWarning::copyOnWrite: return "copy-on-write";
        case ReachWarning::sharedExtents: return "shared-extents";
        case ReachWarning::encodedExtents: return "encoded-extents";
        case ReachWarning::inlineData: return "inline-data";
        case ReachWarning::unknownExtents: return "unknown-extents";
        case ReachWarning::hardLinks: return "hard-links";
        case ReachWarning::flash: return "flash";
        case ReachWarning::memory: return "memory";
        case ReachWarning::network: return "network";
        case ReachWarning::loopDevice: return "loop-device";
        case ReachWarning::journalledData: return "journalled-data";
        case ReachWarning::namesKept: return "names-kept";
    }
    return "unknown";
}

// The engine's warnings by their English text, which never changes with the
// language; one not named here keeps the code its words make.
std::string engineWarningCode(const std::string& action) {
    // The first match wins, so a longer start must stand before a shorter one that it begins with.
    // "the segment lies past the end of the file" also begins the text about the file's data; with
    // those two rows swapped, that warning would get "segment-past-end".
    static const struct {
        const char* start;
        const char* code;
    } kCodes[] = {
        {"the segment lies past the end of the file's data", "segment-past-data"},
        {"the segment lies past the end of the file", "segment-past-end"},
        {"the segment is empty", "segment-empty"},
        {"the segment lies in a hole", "segment-in-hole"},
        {"has other names (hard links): the content overwritten", "hard-links-overwritten"},
        {"has other names (hard links): its content lives on", "hard-links-content-kept"},
        {"had other names (hard links) in the same tree", "hard-links-all-in-tree"},
        {"is a symbolic link", "symbolic-link"},
        {"could not be renamed before it was removed", "name-may-stay"},
        {"was not overwritten: the run stopped at another file's failure", "stopped-by-failure"},
    };
    for (const auto& c : kCodes) {
        if (action.starts_with(c.start)) {
            return c.code;
        }
    }
    return actionCode(action);
}

// How the file system of an item treats an overwrite in place, from what the
// checks before the run found.
std::string fileSystemKind(const ItemReach& reach) {
    // A device is judged before the file system name is looked at, so whatever fileSystem holds
    // does not matter for it.
    if (reach.device) {
        // Written raw, block by block, unless the device is a file's content.
        const bool loop = std::find(reach.warnings.begin(), reach.warnings.end(), ReachWarning::loopDevice) !=
                          reach.warnings.end();
        return loop ? "unknown" : "in-place";
    }
    // Without a file system name the warnings are not consulted, and the answer is "unknown"
    // rather than a hopeful "in-place".
    if (reach.fileSystem.empty()) {
        return "unknown";
    }
    // The first of these three warnings in the list decides; the others are passed over. The list
    // {hardLinks, memory, copyOnWrite} gives "memory".
    for (const ReachWarning w : reach.warnings) {
        if (w == ReachWarning::copyOnWrite) return "copy-on-write";
        if (w == ReachWarning::memory) return "memory";
        if (w == ReachWarning::network) return "network";
    }
    return "in-place";
}

// The medium under an item, as the checks before the run found it: its file
// system, and the block device with what the disk tells of itself (null
// where it tells nothing, or where there is no block device: tmpfs, nfs).
Json deviceObject(const ItemReach& reach) {
    // Null stands for "not told", which keeps an unknown flag apart from a known false.
    const auto text = [](const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); };
    const auto flag = [](const std::optional<bool>& b) { return b ? Json(*b) : Json(nullptr); };
    Json out{{"file_system", text(reach.fileSystem)}, {"file_system_kind", fileSystemKind(reach)}};
    // When the medium was not found, default facts take its place, so the object has the same keys
    // for every item and a reader need not test for their presence.
    const platform::MediumFacts m = reach.medium.value_or(platform::MediumFacts{});
    // An empty device name is first put as "" and then turned into null. The key keeps its place,
    // as ordered_json keeps keys in the order they were inserted.
    putPath(out, "node", m.device);
    if (m.device.empty()) {
        out["node"] = nullptr;
    }
    out["name"] = text(m.deviceName);
    // The disk's name is given just for a partition; for a whole disk this is null even if m.disk
    // is filled.
    out["partition_of"] = m.partition ? text(m.disk) : Json(nullptr);
    out["vendor"] = text(m.vendor);
    out["model"] = text(m.model);
    out["serial"] = text(m.serial);
    out["wwid"] = text(m.wwid);
    out["rotational"] = flag(m.rotational);
    out["discard"] = flag(m.discard);
    if (m.loop) {
        putPath(out, "backing_file", m.backingFile);
    } else {
        out["backing_file"] = nullptr;
    }
    return out;
}

// Has to be kept in step with verificationText below, since json puts the two side by side. Note
// that notApplicable is written as "not-possible".
const char* verificationCode(TShredder::ItemRecord::Verification v) {
    using V = TShredder::ItemRecord::Verification;
    switch (v) {
        case V::notRequested: return "not-requested";
        case V::passed: return "passed";
        case V::failed: return "failed";
        case V::notApplicable: return "not-possible";
    }
    return "not-requested";
}

std::string verificationText(TShredder::ItemRecord::Verification v, Language l) {
    using V = TShredder::ItemRecord::Verification;
    switch (v) {
        case V::notRequested:
            return TranslateText("not requested", l);
        case V::passed:
            return TranslateText("the last pass read back the same", l);
        case V::failed:
            return TranslateText("the last pass read back different", l);
        case V::notApplicable:
            return TranslateText("not possible for this data", l);
    }
    return "";
}

struct Result {
    std::string code;
    std::string text;
};

// What became of an item: only what was written counts. A link, a segment
// that missed the data, or a file no whole pass covered is never
// "destroyed".
Result itemResult(const std::string& kind, const ItemOutcome& o, bool alreadyDone, bool keep,
                  Language l) {
    // The order of these tests is the rule. Failure and cancellation come first whatever was
    // written: an item with 4 bytes overwritten that then failed is "failed", not
    // "overwritten-in-part".
    if (o.result == ShredResult::failure) {
        return {"failed", TranslateText("failed", l)};
    }
    if (o.result == ShredResult::cancelled) {
        return {"cancelled", TranslateText("cancelled", l)};
    }
    // Tested before the byte counts, which would otherwise judge this item by its own record
    // although its data went with an earlier one.
    if (alreadyDone) {
        return {"already-done", TranslateText("went with an item destroyed before in this run", l)};
    }
    const TShredder::ItemRecord& r = o.record;
    // A file with nothing written and nothing left had no data, so an empty file can still be
    // "destroyed". A device is taken to have data even when bytesLeft is 0, so writing nothing to
    // it cannot pass for success.
    const bool hadData = r.bytesLeft > 0 || (kind == "device");
    if (kind == "link" || (r.bytesOverwritten == 0 && hadData)) {
        return {"nothing-written", TranslateText("nothing was overwritten", l)};
    }
    // Something was written but not everything: 4096 bytes overwritten with 100 left ends here,
    // before keep is considered.
    if (r.bytesLeft > 0) {
        return {"overwritten-in-part", TranslateText("only part of its data was overwritten", l)};
    }
    // A device stays where it is with or without keep, so it is not said to be removed.
    if (keep || kind == "device") {
        return {"overwritten", TranslateText("overwritten in place and kept", l)};
    }
    return {"destroyed", TranslateText("overwritten in place and removed", l)};
}

// What became of one file of a folder, by the same rules as an item.
Result fileResult(const TShredder::ItemRecord::File& f, bool keep, Language l) {
    if (f.result == ShredResult::failure) {
        return {"failed", TranslateText("failed", l)};
    }
    if (f.result == ShredResult::cancelled) {
        return {"cancelled", TranslateText("cancelled", l)};
    }
    // A file of a folder has no kind, so the counts alone decide. With 0 written and 0 left it is
    // an empty file and goes on to the last two answers.
    if (f.bytesOverwritten == 0 && f.bytesLeft > 0) {
        return {"nothing-written", TranslateText("nothing was overwritten", l)};
    }
    if (f.bytesLeft > 0) {
        return {"overwritten-in-part", TranslateText("only part of its data was overwritten", l)};
    }
    if (keep) {
        return {"overwritten", TranslateText("overwritten in place and kept", l)};
    }
    return {"destroyed", TranslateText("overwritten in place and removed", l)};
}

}  // namespace

namespace {

// json asks for this code when bytes were left unreached for a reason other than none, so "none"
// does not come out as a reason there.
const char* unreachedCode(FreeSpaceReport::Unreached u) {
    using U = FreeSpaceReport::Unreached;
    switch (u) {
        case U::none: return "none";
        case U::reserved: return "reserved";
        case U::quota: return "quota";
        case U::files: return "no-free-inode";
        case U::refused: return "refused";
    }
    return "refused";
}

}  // namespace

std::string methodCode(TShredMethod method) {
    switch (method) {
        case TShredMethod::smZeros: return "zeros";
        case TShredMethod::smOnes: return "ones";
        case TShredMethod::smPseudorandom: return "random";
        case TShredMethod::smRCMP: return "rcmp";
        case TShredMethod::smUSDOD_E: return "dod-e";
        case TShredMethod::smUSDOD_ECE: return "dod-ece";
        case TShredMethod::smGutmann: return "gutmann";
    }
    return "unknown";
}

// The start time is taken here, so the object should be made when the run begins, not when the
// report is wanted. os is kept by reference and must outlive the report.
RunReport::RunReport(RunFacts facts, Language language, pf::Os& os)
    : os_(os), facts_(std::move(facts)), language_(language), startedAt_(os.utcTimestampNow()) {}

// Adds one entry per call, also when the same path comes twice. The reach is copied, so later
// changes to the caller's object do not show in the report.
void RunReport::begin(const std::string& path, const ItemReach& reach) {
    Entry e;
    e.path = path;
    e.reach = reach;
    // Stays "missing" when the lookup finds no entry; json then does not count the item as
    // cleared, whatever its outcome says.
    e.kind = "missing";
    if (const auto info = os_.entryInfo(path)) {
        switch (info->type) {
            case pf::EntryType::regular:
                e.kind = "file";
                e.size = info->size;
                break;
            case pf::EntryType::directory: e.kind = "folder"; break;
            case pf::EntryType::symlink: e.kind = "link"; break;
            case pf::EntryType::blockDevice: e.kind = "device"; break;
            default: e.kind = "other"; break;
        }
        if (info->type == pf::EntryType::blockDevice) {
            // A block device's length is asked for separately. If it cannot be told, size stays
            // empty and the report shows null, as it does for folders and links.
            if (const auto length = os_.blockDeviceLength(path)) {
                e.size = *length;
            }
        }
    }
    e.startedAt = os_.utcTimestampNow();
    entries_.push_back(std::move(e));
}

// Completes the entry opened last, so each end must follow its own begin before the next begin.
// Without an entry it does nothing; a second call replaces the first outcome.
void RunReport::end(const ItemOutcome& outcome, bool alreadyDone) {
    if (entries_.empty()) {
        return;
    }
    entries_.back().outcome = outcome;
    entries_.back().alreadyDone = alreadyDone;
    entries_.back().endedAt = os_.utcTimestampNow();
}

// There is one slot, so a second call drops the earlier wipe. Filling it also makes json name the
// run's kind "free-space".
void RunReport::beginFreeSpace(const std::string& volume, const ItemReach& reach) {
    Entry e;
    e.path = volume;
    e.kind = "free-space";
    e.reach = reach;
    e.startedAt = os_.utcTimestampNow();
    freeSpace_ = std::move(e);
}

// Without beginFreeSpace the outcome is dropped. The wipe's own report is held apart from the
// entry, because Entry has room for the outcome alone.
void RunReport::endFreeSpace(const FreeSpaceOutcome& wipe) {
    if (!freeSpace_) {
        return;
    }
    freeSpace_->outcome = wipe.outcome;
    freeSpace_->endedAt = os_.utcTimestampNow();
    freeSpaceReport_ = wipe.report;
}

void RunReport::addNote(const std::string& code, const std::string& text) { notes_.push_back({code, text}); }

std::string RunReport::json() {
    // A later call keeps the first end time, so asking twice does not stretch the run. The user
    // and host names are asked for again each time.
    if (endedAt_.empty()) {
        endedAt_ = os_.utcTimestampNow();
    }
    const Language l = language_;
    Json items = Json::array();
    // destroyed, failed and cancelled need not add up to the number of items: one with nothing
    // written, written in part or already done is in none of them.
    int destroyed = 0;
    int failed = 0;
    int cancelled = 0;
    int warned = 0;
    int clear = 0;
    std::uint64_t bytes = 0;
    for (const Entry& e : entries_) {
        Json warnings = Json::array();
        // Names left in the file system's metadata are told, but cast no
        // doubt on where the data went.
        bool doubtful = false;
        for (const ReachWarning w : e.reach.warnings) {
            warnings.push_back(coded(reachCode(w), describeReach(w, e.reach, l)));
            doubtful = doubtful || w != ReachWarning::namesKept;
        }
        // Unlike the reach warnings, each warning of the engine casts doubt, whatever its code.
        doubtful = doubtful || !e.outcome.warnings.empty();
        for (std::size_t k = 0; k < e.outcome.warnings.size(); ++k) {
            // Notes and warnings are matched by index. With two warnings and one note, the second
            // warning falls back to the engine's own action text; the code comes from the action
            // in both cases.
            const ShredError& w = e.outcome.warnings[k];
            Json warning = coded(engineWarningCode(w.action),
                                 k < e.outcome.notes.size() ? e.outcome.notes[k] : w.action);
            // The path is repeated just when the warning is about something other than the item
            // itself, such as a file inside a folder.
            if (!w.path.empty() && w.path != e.path) {
                putPath(warning, "path", w.path);
            }
            warnings.push_back(std::move(warning));
        }
        const Result result = itemResult(e.kind, e.outcome, e.alreadyDone, facts_.keep, l);
        // Cleared: every byte of its data overwritten in place, and nothing
        // that makes that doubtful.
        const bool cleared = (result.code == "destroyed" || result.code == "overwritten") &&
                             !doubtful && e.kind != "missing" && e.kind != "other";
        const ShredResult r = e.outcome.result;
        // Items overwritten and kept count here too, although the field is called "destroyed".
        // This count ignores doubt: a destroyed file on a copy-on-write file system raises it but
        // not clear.
        destroyed += result.code == "destroyed" || result.code == "overwritten" ? 1 : 0;
        failed += r == ShredResult::failure ? 1 : 0;
        cancelled += r == ShredResult::cancelled ? 1 : 0;
        // Names kept count as a warning here, so an item can be both cleared and among those with
        // warnings.
        warned += warnings.empty() ? 0 : 1;
        clear += cleared ? 1 : 0;
        // Failed and cancelled items add their bytes as well; this is what was written, not what
        // was finished.
        bytes += e.outcome.record.bytesOverwritten;
        Json item;
        putPath(item, "path", e.path);
        item["kind"] = e.kind;
        item["size"] = e.size ? Json(*e.size) : Json(nullptr);
        // The medium under the item, as far as the checks before the run
        // looked at it.
        item["device"] = deviceObject(e.reach);
        item["method"] = coded(methodCode(facts_.method), TShredder::MethodTitle(facts_.method));
        item["passes"] = Json{{"planned", facts_.passes},
                              {"written", e.outcome.record.passesDone ? Json(*e.outcome.record.passesDone)
                                                                      : Json(0)}};
        item["bytes_overwritten"] = e.outcome.record.bytesOverwritten;
        item["bytes_not_covered"] = e.outcome.record.bytesLeft;
        item["verification"] = coded(verificationCode(e.outcome.record.verification),
                                     verificationText(e.outcome.record.verification, l));
        item["warnings"] = std::move(warnings);
        item["result"] = coded(result.code, result.text);
        item["reason"] = e.outcome.reasonCode.empty() ? Json(nullptr)
                                                      : coded(e.outcome.reasonCode, e.outcome.message);
        // Indexing a null JSON value turns it into an object, so an error without a reason code
        // still gives a reason holding the errno alone.
        if (e.outcome.error.code) {
            item["reason"]["errno"] = e.outcome.error.code.value();
        }
        item["cleared"] = cleared;
        if (e.kind == "folder") {
            Json files = Json::array();
            std::uint64_t size = 0;
            std::uint64_t written = 0;
            std::uint64_t left = 0;
            int failedFiles = 0;
            // The folder's totals are added up from its files, while the item's own byte counts
            // above come from the record. Each file is judged by itself, so one failed file leaves
            // the results of the others as they are.
            for (const TShredder::ItemRecord::File& f : e.outcome.record.files) {
                const Result fr = fileResult(f, facts_.keep, l);
                Json file;
                putPath(file, "path", f.path);
                file["size"] = f.size;
                file["bytes_overwritten"] = f.bytesOverwritten;
                file["result"] = coded(fr.code, fr.text);
                files.push_back(std::move(file));
                size += f.size;
                written += f.bytesOverwritten;
                left += f.bytesLeft;
                failedFiles += f.result == ShredResult::failure ? 1 : 0;
            }
            item["files"] = std::move(files);
            item["totals"] = Json{{"files", e.outcome.record.files.size()},
                                  {"size", size},
                                  {"bytes_overwritten", written},
                                  {"bytes_not_covered", left},
                                  {"failed", failedFiles}};
        }
        item["started"] = e.startedAt;
        item["ended"] = e.endedAt;
        items.push_back(std::move(item));
    }
    Json claim;
    // The claim rests on clear, not on destroyed. Ten destroyed items that all carry a doubtful
    // warning still end in "none".
    if (clear == 0) {
        claim = coded("none", TranslateText("No item can be claimed cleared.", l));
    } else {
        claim = coded("clear",
                      SubstituteParams(
                          TranslatePlural("%1 item of %2 had every byte of its data overwritten in "
                                          "place on a file system that raised no warning: at most "
                                          "a \"clear\" of its logical blocks in the sense of NIST "
                                          "SP 800-88. Copies kept elsewhere (journals, remapped "
                                          "cells, backups, snapshots) are not covered.",
                                          clear, l),
                          {clear, static_cast<std::int64_t>(entries_.size())}));
        claim["items"] = clear;
    }
    Json summary = {
        {"items", entries_.size()}, {"destroyed", destroyed}, {"failed", failed},
        {"cancelled", cancelled},   {"with_warnings", warned}, {"cleared", clear},
        {"bytes_overwritten", bytes},
    };
    // Left null unless a wipe was begun.
    Json wipe;
    if (freeSpace_) {
        const Entry& e = *freeSpace_;
        const ShredResult r = e.outcome.result;
        putPath(wipe, "volume", e.path);
        wipe["device"] = deviceObject(e.reach);
        wipe["method"] = coded(methodCode(facts_.method), TShredder::MethodTitle(facts_.method));
        wipe["passes"] = Json{{"planned", facts_.passes},
                              {"written", e.outcome.record.passesDone ? Json(*e.outcome.record.passesDone) : Json(0)}};
        wipe["bytes_overwritten"] = e.outcome.record.bytesOverwritten;
        Json warnings = Json::array();
        for (const ReachWarning w : e.reach.warnings) {
            warnings.push_back(coded(reachCode(w), describeReach(w, e.reach, l)));
        }
        wipe["warnings"] = std::move(warnings);
        const std::vector<std::string> said = freeSpaceNotes(freeSpaceReport_, l);
        // Both are needed: a byte count without a reason is reported as 0 bytes and null. The
        // first of the notes serves as the text of the reason, so freeSpaceNotes has to put that
        // one first.
        const bool unreached = freeSpaceReport_.unreachedBytes > 0 &&
                               freeSpaceReport_.reason != FreeSpaceReport::Unreached::none;
        wipe["not_reached"] = Json{{"bytes", unreached ? freeSpaceReport_.unreachedBytes : 0},
                                   {"reason", unreached ? coded(unreachedCode(freeSpaceReport_.reason), said.front())
                                                        : Json(nullptr)}};
        Json alone = Json::array();
        for (const std::string& folder : freeSpaceReport_.foreignFolders) {
            Json entry;
            putPath(entry, "path", folder);
            alone.push_back(std::move(entry));
        }
        wipe["left_alone"] = std::move(alone);
        Json leftovers = Json::array();
        for (const std::string& folder : freeSpaceReport_.leftoversRemoved) {
            Json entry;
            putPath(entry, "path", folder);
            leftovers.push_back(std::move(entry));
        }
        wipe["leftovers_removed"] = std::move(leftovers);
        // "wiped" says how the run ended, not that every free byte was reached; what was missed
        // stands under "not_reached".
        const Result result =
            r == ShredResult::failure ? Result{"failed", TranslateText("failed", l)}
            : r == ShredResult::cancelled
                ? Result{"cancelled", TranslateText("cancelled", l)}
                : Result{"wiped",
                         TranslateText("the free space was overwritten and freed again", l)};
        wipe["result"] = coded(result.code, result.text);
        wipe["reason"] = e.outcome.reasonCode.empty() ? Json(nullptr) : coded(e.outcome.reasonCode, e.outcome.message);
        if (e.outcome.error.code) {
            wipe["reason"]["errno"] = e.outcome.error.code.value();
        }
        wipe["started"] = e.startedAt;
        wipe["ended"] = e.endedAt;
    }
    Json notes = Json::array();
    for (const Note& n : notes_) {
        notes.push_back(coded(n.code, n.text));
    }
    Json commandLine = Json::array();
    Json commandLineBytes = Json::array();
    // One argument that is not UTF-8 is enough to add the base64 list, which then holds all
    // arguments, so that both lists share their indexes.
    bool exact = true;
    for (const std::string& a : facts_.commandLine) {
        commandLine.push_back(a);
        commandLineBytes.push_back(base64(a));
        exact = exact && validUtf8(a);
    }
    // The number is reported even when no name is found for it; the name is then null.
    const std::uint32_t uid = os_.currentUser();
    const auto userName = os_.userName(uid);
    const auto host = os_.hostName();
    Json report = {
        {"schema", kReportSchema},
        {"program", {{"name", facts_.program}, {"version", versionNumber()}}},
        {"host", host ? Json(*host) : Json(nullptr)},
        {"user", {{"uid", uid}, {"name", userName ? Json(*userName) : Json(nullptr)}}},
        {"command_line", commandLine},
        {"language", l == Language::russian ? "ru" : "en"},
        {"started", startedAt_},
        {"ended", endedAt_},
        {"kind", freeSpace_ ? "free-space" : "items"},
        {"items", items},
        {"free_space", freeSpace_ ? wipe : Json(nullptr)},
        {"summary", summary},
        {"claim", claim},
        {"notes", notes},
    };
    if (!exact) {
        // Arguments are bytes too: all of them exactly, in their order.
        report["command_line_base64"] = std::move(commandLineBytes);
    }
    // Text that is not UTF-8 (a name within a message) is shown with U+FFFD;
    // the names themselves are kept exactly beside it.
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace nirvok
