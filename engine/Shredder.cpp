#include "engine/Shredder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "engine/EntryRemover.h"
#include "engine/FreeSpaceWiper.h"
#include "engine/Overwriter.h"
#include "engine/ShredContext.h"
#include "engine/ShredderInternal.h"
#include "engine/TreeShredder.h"

#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"

namespace nirvok {

namespace {

std::uint32_t g_randomState = 0;

inline std::uint32_t nextRandomState(std::uint32_t state) {
    return state * 134775813u + 1u;  // mod 2^32 by unsigned wrap-around
}

const char* const kMethodTitles[kShredMethodCount] = {
    "Zeros",
    "Ones",
    "Pseudorandom data",
    "RCMP (DSX)",
    "US DoD 5220.22-M (E)",
    "US DoD 5220.22-M (ECE)",
    "Gutmann (35 passes)",
};

// The state after `n` more draws, in O(log n) steps: the composition of n
// affine maps x -> a*x + c is again affine, built up by squaring.
std::uint32_t skipRandomState(std::uint32_t state, std::uint64_t n) {
    std::uint32_t mult = 134775813u;
    std::uint32_t plus = 1u;
    std::uint32_t accMult = 1u;
    std::uint32_t accPlus = 0u;
    while (n > 0) {
        if ((n & 1u) != 0) {
            accMult *= mult;
            accPlus = accPlus * mult + plus;
        }
        plus = (mult + 1u) * plus;
        mult *= mult;
        n >>= 1u;
    }
    return accMult * state + accPlus;
}

// The fills write the first `used` bytes of the buffer.
struct Fill {
    TShredBlock& block;
    std::size_t used;

    void constant(std::uint8_t value) const {
        std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(used), value);
    }

    // One draw of RandomInt(256) per byte, in index order: the top eight bits
    // of each new state. Kept in a local for speed; the sequence is the same.
    void random() const {
        std::uint32_t state = g_randomState;
        for (std::size_t i = 0; i < used; ++i) {
            state = nextRandomState(state);
            block[i] = static_cast<std::uint8_t>(state >> 24);
        }
        g_randomState = skipRandomState(state, block.size() - used);
    }

    void repeated(const std::uint8_t* pattern, std::size_t length) const {
        for (std::size_t i = 0; i < used; ++i) {
            block[i] = pattern[i % length];
        }
    }
};

// Passes 5..31 of the 35-pass method: the published three-byte patterns.
std::array<std::uint8_t, 3> gutmannPattern(std::int32_t pass) {
    switch (pass) {
        case 5: return {0x55, 0x55, 0x55};
        case 6: return {0xAA, 0xAA, 0xAA};
        case 7:
        case 26: return {0x92, 0x49, 0x24};
        case 8:
        case 27: return {0x49, 0x24, 0x92};
        case 9:
        case 28: return {0x24, 0x92, 0x49};
        case 29: return {0x6D, 0xB6, 0xDB};
        case 30: return {0xB6, 0xDB, 0x6D};
        case 31: return {0xDB, 0x6D, 0xB6};
        default: {
            const auto b = static_cast<std::uint8_t>(0x11 * (pass - 10));  // passes 10..25
            return {b, b, b};
        }
    }
}

}  // namespace

// A pass without a rule leaves the buffer as it was.
void detail::fillMethodData(TShredMethod method, std::int32_t pass, TShredBlock& block,
                            std::size_t used, platform::Os& os) {
    const Fill fill{block, std::min(used, block.size())};
    switch (method) {
        case TShredMethod::smZeros: fill.constant(0x00); return;
        case TShredMethod::smOnes: fill.constant(0xFF); return;
        case TShredMethod::smPseudorandom: fill.random(); return;
        case TShredMethod::smRCMP:
            if (pass == 1) {
                fill.constant(0x00);
            } else if (pass == 2) {
                fill.constant(0xFF);
            } else if (pass == 3) {
                const platform::LocalTime now =
                    os.localTime(static_cast<std::int64_t>(std::time(nullptr))).value_or({});
                std::tm local{};
                local.tm_year = now.year - 1900;
                local.tm_mon = now.month - 1;
                local.tm_mday = now.day;
                local.tm_hour = now.hour;
                local.tm_min = now.minute;
                local.tm_sec = now.second;
                const std::string text = rcmpText(local, os.decimalSeparator());
                fill.repeated(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            }
            return;
        case TShredMethod::smUSDOD_E:
        case TShredMethod::smUSDOD_ECE:
            // One rule for both: the three-pass method runs its first rows.
            switch (pass) {
                case 1:
                case 5: fill.constant(0x00); return;
                case 2:
                case 6: fill.constant(0xFF); return;
                case 3:
                case 7: fill.random(); return;
                case 4: fill.constant(0x7F); return;
                default: return;
            }
        case TShredMethod::smGutmann:
            if (pass < 1 || pass > 35) {
                return;
            }
            if (pass < 5 || pass > 31) {
                fill.random();
            } else {
                const auto pattern = gutmannPattern(pass);
                fill.repeated(pattern.data(), pattern.size());
            }
            return;
    }
}

std::int32_t RandomInt(std::int32_t n) {
    if (n < 1) {
        return 0;
    }
    g_randomState = nextRandomState(g_randomState);
    return static_cast<std::int32_t>(
        (static_cast<std::uint64_t>(g_randomState) * static_cast<std::uint32_t>(n)) >> 32);
}

void resetRandomIntForTesting() { g_randomState = 0; }

std::string rcmpText(const std::tm& t, char decimalSeparator) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.4d%.2d%.2d%.2d%.2d%.2d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string text = "1";
    text += decimalSeparator;
    text += "40";
    text += digits;
    return text;
}

namespace pf = platform;

namespace {

// The settings of one operation, as the component's fields hold them when it
// starts; the events call back with the component as their sender.
ShredSettings settingsOf(TShredder& s) {
    ShredSettings settings;
    settings.internalFiles = s.FileDirUseInt;
    settings.internalFreeSpace = s.FreeUseInt;
    settings.extFileExe = s.ExtFileExe;
    settings.extDirExe = s.ExtDirExe;
    settings.extFreeSpaceExe = s.ExtFreeSpaceExe;
    settings.extFilesThenDir = s.ExtShredFilesThenDir;
    settings.segmentOffset = s.IntSegmentOffset;
    settings.segmentLength = s.IntSegmentLength;
    settings.method = s.IntMethod;
    settings.passCount = s.PassCount();
    settings.bufferSize = s.IntFileBufferSize;
    settings.verifyWrites = s.verifyWrites;
    settings.fillFileSize = s.IntFreeSpcFileSize;
    settings.smartFillFileSize = s.IntFreeSpcSmartFileSize;
    settings.fillBlockSize = s.IntFreeSpcFileCreationBlkSize;
    if (s.OnOverwriteDataReq) {
        settings.customData = [&s](std::int32_t pass, TShredBlock& block) {
            return s.GeneratePassData(pass, block);
        };
    }
    if (s.OnStartingFileOverwritePass) {
        settings.passStarting = [&s](const std::string& item, std::int32_t pass, std::int32_t passes) {
            s.OnStartingFileOverwritePass(s, item, pass, passes);
        };
    }
    if (s.OnItemProgress) {
        settings.progress = [&s](const ItemProgress& progress) { s.OnItemProgress(s, progress); };
    }
    if (s.OnEntryDestroyed) {
        settings.entryDestroyed = [&s](const std::string& shown, DestroyedEntry kind) {
            s.OnEntryDestroyed(s, shown, kind);
        };
    }
    return settings;
}

// What one operation of the component runs with: its settings, the cancel
// token over OnCheckForUserCancel, and the facade as its interface.
struct Operation {
    Operation(TShredder& s, TShredBlock& passBuffer)
        : settings(settingsOf(s)),
          cancel([&s] {
              bool userCancelled = false;
              if (s.OnCheckForUserCancel) {
                  s.OnCheckForUserCancel(s, userCancelled);
              }
              return userCancelled;
          }),
          context{settings, facadeInterface(), cancel, passBuffer, s.os()} {}
    const ShredSettings settings;
    const CancelToken cancel;
    const ShredContext context;
};

}  // namespace

TShredder::TShredder(platform::Os& os) : kept_(std::make_unique<ShredOutcome>()), os_(&os) {}

TShredder::~TShredder() = default;

const ShredError& TShredder::lastError() const { return kept_->error; }

const std::vector<ShredError>& TShredder::warnings() const { return kept_->warnings; }

void TShredder::clearLastError() { *kept_ = {}; }

ShredResult TShredder::keep(ShredOutcome&& outcome) {
    const ShredResult result = outcome.result;
    // The record of the item is the public field, which callers reset; the
    // outcome kept for lastError and warnings keeps no copy of its files.
    mergeRecord(itemRecord, std::move(outcome.record));
    kept_->absorb(std::move(outcome));
    return result;
}

ShredResult TShredder::ShredItem(const std::string& path, bool segmentOnly, bool silent,
                                 bool leaveFile) {
    return ShredItem(path, ItemRequest{.segmentOnly = segmentOnly, .silent = silent, .keepFile = leaveFile});
}

ShredResult TShredder::ShredItem(const std::string& path, const ItemRequest& request) {
    const Operation op(*this, passBuffer_);
    TreeShredder tree(op.context);
    try {
        return keep(tree.shredItem(path, request));
    } catch (...) {
        // What was noted before still counts, as it would have for a run
        // that ended.
        (void)keep(tree.takeUnfinished());
        throw;
    }
}

ShredResult TShredder::CheckItem(const std::string& path, const ItemRequest& request) {
    const Operation op(*this, passBuffer_);
    return keep(TreeShredder(op.context).checkItem(path, request));
}

ShredResult TShredder::OverwriteFile(const std::string& path, bool segmentOnly, bool silent,
                                     TKVXProgressDialog* parentDialog, bool leaveFile) {
    const Operation op(*this, passBuffer_);
    return keep(Overwriter(op.context)
                    .overwritePath(path, {.shown = path,
                                          .origin = EntryOrigin::namedItem,
                                          .segmentOnly = segmentOnly,
                                          .silent = silent,
                                          .keepFile = leaveFile,
                                          .parentDialog = parentDialog}));
}

ShredResult TShredder::ShredFolder(const std::string& path, bool silent) {
    const Operation op(*this, passBuffer_);
    const auto resolved = os().resolveItemPath(path);
    TreeShredder tree(op.context);
    try {
        return keep(tree.shredFolder(resolved ? *resolved : path, path, {.silent = silent}, {}));
    } catch (...) {
        (void)keep(tree.takeUnfinished());
        throw;
    }
}

ShredResult TShredder::DeleteOverwritten(const std::string& item) {
    const Operation op(*this, passBuffer_);
    return keep(EntryRemover(op.context).removePath(item, FolderContent::emptyFilesOnly));
}

ShredResult TShredder::ShredFreeSpace(const std::string& volume, bool silent) {
    return ShredFreeSpace(volume, WipeRequest{.silent = silent});
}

ShredResult TShredder::ShredFreeSpace(const std::string& volume, const WipeRequest& request) {
    freeSpaceReport_ = {};
    const Operation op(*this, passBuffer_);
    WipeOutcome outcome = FreeSpaceWiper(op.context).wipe(volume, request.silent);
    freeSpaceReport_ = std::move(outcome.report);
    return keep(std::move(outcome));
}

bool TShredder::IsDevicePath(const std::string& path) {
    return pf::Os::defaultOs().isBlockDevice(path);
}

std::string TShredder::DeviceDriveLetter(const std::string& path) {
    return IsDevicePath(path) ? path : std::string();
}

std::uint32_t TShredder::GetClusterSize(const std::string& path) {
    return pf::Os::defaultOs().blockSize(path).value_or(1);
}

std::string TShredder::refusalOf(const std::string& path) {
    return detail::refusalOf(pf::Os::defaultOs(), path);
}

std::string detail::refusalOf(pf::Os& os, const std::string& path) {
    pf::Folder dir;
    std::string name;
    pf::EntryInfo info;
    if (os.openParentOf(path, dir, name) || dir.statAt(name, info)) {
        return {};
    }
    return refusalOf(dir, name, info);
}

std::vector<std::string> formatCommand(const std::string& pattern, const std::string& path) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool usedPath = false;
    char quote = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%') {
            const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
            if (next == '%') {
                current += '%';
            } else if (next == 's' || next == 'S') {
                if (usedPath) {
                    throw EFormatError("Format '" + pattern + "': no argument for a second %s");
                }
                usedPath = true;
                current += path;
            } else {
                throw EFormatError("Format '" + pattern +
                                   "' invalid or incompatible with its one string argument");
            }
            ++i;
            inArg = true;
        } else if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                current += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArg = true;
        } else if (c == ' ' || (c >= '\t' && c <= '\r')) {
            // ASCII blanks only: under a single-byte locale (a Windows code
            // page) isspace takes 0xA0 for one, which is part of many UTF-8
            // characters ("Р" is D0 A0).
            if (inArg) {
                args.push_back(std::move(current));
                current.clear();
                inArg = false;
            }
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quote != 0) {
        throw EFormatError("Format '" + pattern + "': unclosed quote");
    }
    if (inArg) {
        args.push_back(std::move(current));
    }
    return args;
}

std::string TShredder::MethodTitle(TShredMethod method) {
    const auto index = static_cast<std::size_t>(method);
    return index < kShredMethodCount ? TranslateText(kMethodTitles[index]) : std::string();
}

std::optional<ItemSize> TShredder::MeasureItem(const std::string& path) const {
    const auto info = os().entryInfo(path);
    if (!info) {
        return std::nullopt;
    }
    if (info->type == platform::EntryType::regular) {
        return ItemSize{1, static_cast<std::int64_t>(info->size)};
    }
    if (info->type != platform::EntryType::directory) {
        return ItemSize{};
    }
    platform::Folder folder;
    if (os().openFolder(path, folder)) {
        return std::nullopt;
    }
    // Only a look: a folder that refuses its listing stays as it is.
    return countTreeFiles(os(), path, folder.id(), false);
}

std::int32_t TShredder::PassCount() const {
    const auto index = static_cast<std::size_t>(IntMethod);
    const std::int32_t count = index < kShredMethodCount ? kMethodPasses[index] : -1;
    return count < 0 ? IntPasses : count;
}

bool TShredder::GeneratePassData(std::int32_t passNumber, TShredBlock& outputBlock) {
    if (OnOverwriteDataReq) {
        bool generatedOK = true;
        // The highest index, not the length; an empty buffer wraps to all ones
        // as the unsigned value of -1.
        const auto bytesRequired = static_cast<std::uint32_t>(outputBlock.size() - 1);
        OnOverwriteDataReq(*this, passNumber, bytesRequired, generatedOK, outputBlock);
        return generatedOK;
    }
    detail::fillMethodData(IntMethod, passNumber, outputBlock, outputBlock.size(), os());
    return true;
}

}  // namespace nirvok
