// TShredder holds every setting of the shredding engine and offers its
// operations. This header declares the component, its overwrite methods with
// their titles and pass counts, the shred result, the pass buffer, and the
// program's one pseudo-random generator.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace nirvok {

// Overwrite method, one byte.
enum class TShredMethod : std::uint8_t {
    smZeros = 0,
    smOnes = 1,
    smPseudorandom = 2,
    smRCMP = 3,
    smUSDOD_E = 4,
    smUSDOD_ECE = 5,
    smGutmann = 6,
};
inline constexpr int kShredMethodCount = 7;

// Outcome of every shredding operation.
enum class ShredResult : std::int8_t {
    success = 1,
    failure = -1,
    cancelled = -2,
};

// The buffer one overwrite pass writes.
using TShredBlock = std::vector<std::uint8_t>;

// Pass count of each method, indexed by its value; a negative entry stands
// for IntPasses.
inline constexpr std::int32_t kMethodPasses[kShredMethodCount] = {-1, -1, -1, 3, 3, 7, 35};

// Message of the cancellation raised inside the overwrite loops.
inline constexpr const char* kUserCancelledText = "User cancelled";

// Draws from the process-wide generator: a linear congruential generator
// over a 32-bit state that starts at 0 and is never seeded, so every run of
// the program draws the same sequence. Every caller advances the one state.
// Returns a value in 0..n-1 for n >= 1 (0 for n < 1, without a draw).
std::int32_t RandomInt(std::int32_t n);

// Puts the generator back to its starting state. For tests only: the program
// itself never resets it.
void ResetRandomIntForTesting();

// The RCMP DSX text: 1.40 with the given decimal separator, then the date and
// time as yyyymmddhhnnss (18 characters in all).
std::string RcmpText(const std::tm& localTime, char decimalSeparator);

class TShredder;

// Supplies the data of every buffer write in place of the method's data.
// bytesRequired is the highest index of outputBlock (its length less one).
// generatedOK is true on entry; leaving it false fails the overwrite.
using TGenerateOverwriteDataEvent =
    std::function<void(TShredder& sender, std::int32_t passNumber, std::uint32_t bytesRequired,
                       bool& generatedOK, TShredBlock& outputBlock)>;

// Told at the start of every pass, before that pass's cancellation check.
using TNotifyStartingFileOverwritePass =
    std::function<void(TShredder& sender, const std::string& itemName, std::int32_t passNumber,
                       std::int32_t totalPasses)>;

// Polled for cancellation; setting userCancelled ends the running operation
// as cancelled.
using TCheckForUserCancel = std::function<void(TShredder& sender, bool& userCancelled)>;

class TShredder {
public:
    TShredder() = default;
    TShredder(const TShredder&) = delete;
    TShredder& operator=(const TShredder&) = delete;

    // --- Settings (plain fields; assigning has no side effect) ---

    // True: files and folders are destroyed by the component's own routines;
    // false: by the external programs ExtFileExe and ExtDirExe.
    bool FileDirUseInt = true;
    // The same choice for the free-space wipe, with ExtFreeSpaceExe.
    bool FreeUseInt = true;
    // Command-line patterns of external shredders; their one "%s" receives
    // a file's path, a folder's path, or the volume.
    std::string ExtFileExe;
    std::string ExtDirExe;
    std::string ExtFreeSpaceExe;
    // With external programs: shred a folder's files one by one, then run
    // ExtDirExe on each emptied folder.
    bool ExtShredFilesThenDir = false;
    // The range an overwrite covers when asked to overwrite a segment only.
    std::int64_t IntSegmentOffset = 0;
    std::int64_t IntSegmentLength = 1048576;
    // Overwrite method of the component's own routines.
    TShredMethod IntMethod = TShredMethod::smPseudorandom;
    // Number of passes of smZeros, smOnes and smPseudorandom.
    std::int32_t IntPasses = 1;
    TGenerateOverwriteDataEvent OnOverwriteDataReq;
    TNotifyStartingFileOverwritePass OnStartingFileOverwritePass;
    TCheckForUserCancel OnCheckForUserCancel;
    // Size of each free-space fill file, and its upper bound with smart sizing.
    std::int32_t IntFreeSpcFileSize = 52428800;
    // Derive the fill-file size from the free space.
    bool IntFreeSpcSmartFileSize = true;
    // Size of each write when a fill file is created.
    std::int32_t IntFreeSpcFileCreationBlkSize = 1048576;
    // Length of the pass buffer, and so the largest single write.
    std::int32_t IntFileBufferSize = 1048576;

    // --- Operations ---

    // The title of a method ("Zeros", ..., "Gutmann (35 pass)").
    static std::string MethodTitle(TShredMethod method);

    // Number of passes IntMethod runs (IntPasses for the first three methods).
    std::int32_t PassCount() const;

    // Fills the whole of outputBlock with the data of pass `passNumber` (from
    // 1): by asking OnOverwriteDataReq when it is assigned, else by the rule
    // of IntMethod. Returns true when the buffer holds the pass's data; only
    // a handler can make it return false. A pass number a method has no rule
    // for leaves the buffer as it was and returns true.
    bool GeneratePassData(std::int32_t passNumber, TShredBlock& outputBlock);
};

}  // namespace nirvok
