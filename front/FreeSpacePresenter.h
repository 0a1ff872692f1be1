// The free-space dialog's logic without the dialog: which mounted volumes it
// offers, the question before a wipe, and the wipe of the chosen one's free
// space through the same wipeFreeSpace as nirvok-cli, with the same notes.
// The dialog draws what FreeSpaceView is told and forwards its events.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "front/Language.h"
#include "front/ReportSave.h"
#include "front/WorkNotice.h"
#include "sys/platform/Os.h"

namespace nirvok {

// A volume as the dialog lists it.
struct Volume {
    std::string mountPoint;
    std::string device;      // what it is mounted from: "/dev/sda2", or a pool's name
    std::string fileSystem;  // "ext4", "btrfs"...
    std::string folder;      // the folder the wipe works in
    std::uint64_t size = 0;       // bytes, when spaceKnown
    std::uint64_t freeBytes = 0;  // what a wipe would write now, when spaceKnown
    bool spaceKnown = false;
    enum class Kind { fixed, removable, optical } kind = Kind::fixed;
};

// The volumes of the mount table `mounts` whose free space a wipe can reach
// and that keep something when the power goes: local file systems mounted
// writable, wherever they are mounted, without the kernel's own file
// systems, memory (tmpfs), network shares and FUSE file systems that have no
// block device, each once (a bind mount of a part of a file system that is
// listed whole adds nothing), sorted by mount point. A volume is wiped in
// its mount point when `mayWrite` says entries can be made there, else in
// the user's `home` when that lies on it; one with neither is left out.
// Sizes are not filled in. A FUSE mount is offered when `fuseDisk` names
// the disk file system it serves ("ntfs", "exfat", "vfat"), under that
// name; without `fuseDisk`, when its type names one (a driver over a block
// device, "fuse.fusefat"...). Network FUSE file systems (sshfs) are never
// asked about.
std::vector<Volume> volumesToOffer(const std::vector<platform::MountEntry>& mounts, const std::string& home,
                                   const std::function<bool(const std::string&)>& mayWrite,
                                   const std::function<std::string(const platform::MountEntry&)>& fuseDisk = {});

// The index of the volume in `volumes` that holds `path` (the one with the
// longest mount point above it), or none.
std::optional<std::size_t> volumeHolding(const std::vector<Volume>& volumes, const std::string& path);

// "89 456 640" / "89,456,640": a byte count in full, grouped as the
// language writes numbers.
std::string groupDigits(std::uint64_t value, Language language);

// The question before a wipe of `volume`, when `bytes` of free space will be
// written (none: the file system does not say): what it asks, and below it
// what will happen.
struct WipeQuestion {
    std::string instruction;
    std::string details;
};
WipeQuestion wipeQuestion(const Volume& volume, std::optional<std::uint64_t> bytes, Language language);

// The message that says how a wipe ended: `headline`, the outcome in the
// dialog's language, and below it each note as a paragraph of its own.
std::string wipeMessage(std::string headline, const std::vector<std::string>& notes);

// How a wipe ended, as the dialog says it: the result, why it failed (the
// engine's or the system's words; empty unless it failed), and what the wipe
// could not reach or left alone, and where names may stay in the journal,
// one note each.
struct WipeEnding {
    ShredResult result = ShredResult::success;
    std::string reason;
    std::vector<std::string> notes;
    friend bool operator==(const WipeEnding&, const WipeEnding&) = default;
};

class FreeSpaceView : public ReportSaveView {
public:
    virtual ~FreeSpaceView() = default;
    // Lists `volumes`, and selects the one at `selected` (none: nothing).
    virtual void showVolumes(const std::vector<Volume>& volumes, std::optional<std::size_t> selected) = 0;
    virtual void setWipeEnabled(bool enabled) = 0;
    // Asks before a wipe; true to wipe. The safe answer is the default.
    virtual bool confirmWipe(const WipeQuestion& question) = 0;
    // A wipe begins.
    virtual void workStarted() = 0;
    // Whether the dialog is the window the user works in.
    virtual bool isActive() = 0;
    // Tells the desktop how a wipe ended, before its outcome is shown: one
    // that took long and ended while the dialog was not the active window
    // (see WorkNotice).
    virtual void notifyWipeOutcome(const WipeEnding& outcome) = 0;
    virtual void showWipeOutcome(const WipeEnding& outcome) = 0;
    // «Сохранить отчёт…»: on once a wipe has left a report to save.
    virtual void setSaveReportEnabled(bool enabled) = 0;
};

class FreeSpacePresenter {
public:
    // `shredder` does the wipes and its Os lists the volumes; it and `view`
    // must outlive the presenter. `clock` times the wipes (empty: the
    // steady clock).
    FreeSpacePresenter(FreeSpaceView& view, TShredder& shredder, WorkClock clock = {});

    // Lists the volumes to offer (see volumesToOffer) with their size and
    // free space, and selects the one chosen last, else the one that holds
    // `currentFolder`, the folder the program was started in. A mount table
    // that cannot be read is said as an error, and the list stays empty.
    void offer(const std::string& home, const std::string& currentFolder);
    // Lists `volumes` as they are, selected as offer() selects.
    void list(std::vector<Volume> volumes, const std::string& currentFolder);
    // The user picked the volume at `index` of the list shown.
    void volumeChosen(std::optional<std::size_t> index);
    // «Очистить»: asks about the chosen volume, naming it and the bytes to
    // be written, then wipes it if the user says so.
    void wipeClicked();
    // Wipes the free space of the file system holding `folder`, unasked:
    // one wipe at a time, the button off while it runs.
    void wipe(const std::string& folder);
    // The dialog would close (Escape, the close button): during a wipe that
    // cancels the wipe instead, and the dialog stays to say how it ended.
    bool closeRequested();
    bool wiping() const { return wiping_; }
    // Saves the report of the last wipe where the user chooses.
    void saveReportClicked();
    // The JSON report of the last wipe, none before the first.
    const std::optional<std::string>& lastReport() const { return report_; }
    const std::vector<Volume>& volumes() const { return volumes_; }

private:
    FreeSpaceView& view_;
    TShredder& shredder_;
    WorkNotice notice_;
    bool wiping_ = false;
    bool cancelRequested_ = false;
    std::optional<std::string> report_;
    std::vector<Volume> volumes_;
    std::optional<std::size_t> chosen_;
    std::string chosenMountPoint_;  // kept across listings
};

}  // namespace nirvok
