// Pieces of the Shredder unit shared between its source files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "engine/Shredder.h"

namespace nirvok {
struct ShredOutcome;
}

namespace nirvok::platform {
class Os;
class File;
class Folder;
struct EntryInfo;
}

namespace nirvok::detail {

// Fills the first `used` bytes of the buffer with the data of `pass` of
// `method` and leaves the rest as it was. The generator still advances as if
// the whole buffer had been filled, so what is written, and every later
// draw, is the same as with a full fill. The RCMP text's local time and
// decimal separator are asked of `os`, the component's own.
void fillMethodData(TShredMethod method, std::int32_t pass, TShredBlock& block, std::size_t used,
                    platform::Os& os);

// The second of the three names an item is given before it goes: 245
// letters a and ".aaa", 249 characters, within any name limit.
inline const std::string kLongName = std::string(245, 'a') + ".aaa";

// Renames the entry `name` of `dir` three times (a random name of its shape,
// the long name, a single letter) and gives the name it ends under. A failed
// rename is no error: the entry goes on under the last name that worked.
// `renamed`, when given, is told whether the first rename was done: without
// it the file system may keep the original name where the entry was.
std::string renameAway(const platform::Folder& dir, std::string name, bool* renamed = nullptr);

// The warning of an entry removed under the name it had: its folder's record
// of it, freed but not cleared, may still hold that name. Dropped where the
// folder's free entries were overwritten afterwards (FAT, exFAT).
inline constexpr char kNameMayStay[] =
    "could not be renamed before it was removed: its original name may stay on the disk";

// The warning of a small file whose batch ended at another file's failure
// before any of its passes was on the device: it was left as it was.
inline constexpr char kStoppedByFailure[] =
    "was not overwritten: the run stopped at another file's failure, and it stays as it was";

// Why the entry `name` of `dir` (`info` is what statAt told of it) is never
// shredded when named as an item, as TShredder::refusalOf says it; empty when
// it may be, or when it cannot be examined.
std::string refusalOf(const platform::Folder& dir, const std::string& name,
                      const platform::EntryInfo& info);
// The same for the item `path` names, looked up through `os`.
std::string refusalOf(platform::Os& os, const std::string& path);

// Why the block device numbered `device` must not be written, as the user
// reads it; none when nothing uses it. `openError` is what its exclusive
// open answered (none when it was not tried): busy there means in use where
// this process cannot look.
struct DeviceRefusal {
    std::string action;
    std::error_code code;
};
std::optional<DeviceRefusal> deviceRefusal(platform::Os& os, std::uint64_t device,
                                           std::error_code openError);

// Notes in `out` that the mount point `shown` is left alone.
void leaveMountPoint(ShredOutcome& out, const std::string& shown);

// True when this user may remove the entry `info` from `dir`; otherwise
// notes in `out` why, naming it `shown`.
bool mayRemove(const platform::Folder& dir, const platform::EntryInfo& info,
               const std::string& shown, ShredOutcome& out);
// The same, with the answer of dir.removalCheck for the entry already at
// hand.
bool mayRemove(const platform::RemovalCheck& check, const std::string& shown, ShredOutcome& out);

// The most one write request names: a pass buffer repeated up to this length
// is one request to the device, which takes large requests best.
inline constexpr std::uint64_t kRequestBytes = 8u << 20;

// The longest request of a buffer of `buffer` bytes: as many whole buffers
// as fit in kRequestBytes, and at least one.
std::uint64_t largestRequest(std::size_t buffer);

// Writes requests of repeating data to one open file: past the page cache
// (direct I/O) where the file system offers it and the request is aligned,
// through the page cache otherwise. The caller flushes (flushData) when the
// data must be on the device.
class RequestWriter {
public:
    // With `allowDirect` false every request goes through the page cache:
    // a batch of small files is written out together by one flush.
    explicit RequestWriter(const platform::File& file, bool allowDirect = true);
    // Whether requests may go past the page cache.
    bool direct() const { return direct_; }
    // The length of the next request for `want` bytes of a buffer of
    // `buffer` bytes repeated: in direct mode a request longer than one
    // buffer that is not aligned is trimmed to whole buffers, so that only a
    // last short one goes through the page cache.
    std::uint64_t requestLength(std::uint64_t want, std::size_t buffer) const;
    // Writes `length` bytes at `offset`: the `size` bytes at `data` repeated.
    std::error_code write(const std::uint8_t* data, std::size_t size, std::uint64_t length,
                          std::uint64_t offset, std::uint64_t& written);

private:
    void setMode(bool direct);

    const platform::File& file_;
    bool direct_ = false;  // the file system takes direct I/O
    bool on_ = false;      // the file is in direct mode now
};

}  // namespace nirvok::detail
