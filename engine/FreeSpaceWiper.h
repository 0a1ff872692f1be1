// The free-space wiper: fills the free space of a file system with files in
// a folder of its own, overwrites them, and destroys them whatever happens.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "engine/ShredContext.h"

namespace nirvok {

class FreeSpaceWiper {
public:
    explicit FreeSpaceWiper(const ShredContext& context) : context_(context) {}

    // Wipes the free space of the file system that holds `volume` as
    // TShredder's ShredFreeSpace says, under a progress window unless
    // `silent`. The result is success when all the space it could reach was
    // wiped (the report says what it could not reach, and the look-alike
    // folders it left alone), failure when it could not, cancelled when the
    // user cancelled. Any other exception raised on the way (a handler's, a
    // failed allocation) ends the wipe as a failure whose reason is the
    // exception's text; the fill files are destroyed all the same. With
    // the external program of the settings, throws EFormatError for a
    // malformed pattern.
    WipeOutcome wipe(const std::string& volume, bool silent);

private:
    ShredResult wipeVolume(const std::string& volume, bool silent);
    // What one fill file took, and the error that ended it early.
    struct FillFile {
        std::int64_t taken = 0;
        std::error_code stop;
        bool created = false;
    };
    // Writes a new fill file of up to `size` bytes in requests that repeat
    // the zero block `block` (as many times as one request holds); when the
    // file system gives less, ever smaller requests down to `unit` bytes
    // take what is left. `made` says what the file took and what ended it.
    // Answers -1 when the file cannot be created (`made.stop` says why), or
    // when a write fails for another reason than a full file system or
    // quota (the error noted); raises EUserCancelled on cancellation.
    ShredResult CreateFillFile(const platform::Folder& folder, const std::string& name,
                               const std::string& shown, const TShredFreeSpaceBlockObj& block,
                               std::int64_t size, std::int64_t unit,
                               const TKVXProgressDialog* window, FillFile& made);
    // The fill phase, over `freeSpace` bytes (-1: not known, written until
    // the file system says no); `last` receives what the last fill file took
    // and the error that ended it.
    ShredResult fillFreeSpace(const std::string& volume, const platform::Folder& work,
                              const std::string& folder, const TShredFreeSpaceBlockObj& block,
                              std::int64_t freeSpace, TKVXProgressDialog& dialog, FillFile& last);
    // Destroys the folders killed wipes left; answers cancelled when the
    // user cancelled the overwrite of one (the wipe then ends), else success.
    ShredResult removeLeftoverFolders(const platform::Folder& top, const std::string& volume,
                                      bool silent);
    // How a wipe folder's fill files go before the folder does.
    enum class FillFiles {
        // Overwritten with the method first, each under its own window
        // unless silent: a leftover's files are not known to hold only what
        // a wipe wrote.
        overwrite,
        overwriteSilently,
        // Only emptied and removed: this wipe's own have been overwritten
        // already.
        remove,
    };
    // Destroys a wipe folder: the fill files, then the marker, then the
    // folder, so that a wipe killed on the way leaves a folder still marked.
    ShredResult destroyWipeFolder(const platform::Folder& top, const std::string& name,
                                  const platform::FileId& id, const std::string& shown,
                                  FillFiles fills);
    ShredResult startExternalFreeSpaceShredder(const std::string& volume);
    // The wipe's own folder: made, checked, locked and marked; `name` may be
    // drawn again.
    bool makeWipeFolder(const platform::Folder& top, const std::string& volume, std::string& name,
                        platform::Folder& work);
    void measureUnreached(const std::string& volume, const FillFile& last);

    const ShredContext& context_;
    // The operating system the component was given.
    platform::Os& os() const;
    // What the wipe did so far.
    WipeOutcome out_;
    // Bytes the fill files took.
    std::int64_t filled_ = 0;
    // Whether the file system counts its blocks: FAT32 through fusefat
    // answers statfs with none, free or total.
    bool spaceKnown_ = true;
    // Whether the file system keeps permission bits (FAT, exFAT and NTFS
    // do not).
    bool keepsModes_ = true;
    // Whether it is FAT, whose FUSE driver says a full volume with EPERM.
    bool fat_ = false;
};

}  // namespace nirvok
