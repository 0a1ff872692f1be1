// The free-space dialog's logic without the dialog: which mounted volumes it
// offers, and the wipe of the chosen one's free space through the same
// wipeFreeSpace as nirvok-cli, with the same notes. The dialog draws what
// FreeSpaceView is told and forwards its events.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "front/ReportSave.h"
#include "front/WorkNotice.h"

namespace nirvok {

// A mounted file system as the windows' toolkit reports it.
struct MountedVolume {
    std::string rootPath;        // its mount point
    std::string name;            // its label, maybe empty
    std::string fileSystemType;  // "ext4", "nfs4", "fuse.sshfs"...
    bool ready = false;          // valid and mounted
    bool writable = false;       // this user may write in its mount point
};

// A volume as the drop-down lists it.
struct Volume {
    std::string label;   // what the user reads
    std::string folder;  // the folder the wipe works in
    std::string rootPath;
    enum class Kind { fixed, removable, network, optical } kind = Kind::fixed;
};

// The mounted volumes a user would recognise, as a file manager lists them:
// the root file system and what is mounted under /home, /media, /run/media
// and /mnt, without the system's own pseudo file systems. Each volume is
// wiped in its mount point when the user can write there, else in the
// user's home folder `home` when that lies on it (`homeRoot` is the mount
// point of the home folder's volume).
std::vector<Volume> volumesToOffer(const std::vector<MountedVolume>& mounted, const std::string& home,
                                   const std::string& homeRoot);

// The message that says how a wipe ended: `headline`, the outcome in the
// dialog's language, and below it each note as a paragraph of its own.
std::string wipeMessage(std::string headline, const std::vector<std::string>& notes);

class FreeSpaceView : public ReportSaveView {
public:
    virtual ~FreeSpaceView() = default;
    // Adds a volume to the drop-down, and selects it.
    virtual void addVolume(const Volume& volume, bool select) = 0;
    virtual void setWipeEnabled(bool enabled) = 0;
    // A wipe begins.
    virtual void workStarted() = 0;
    // Whether the dialog is the window the user works in.
    virtual bool isActive() = 0;
    // Tells the desktop how a wipe ended, before its outcome is shown: one
    // that took long and ended while the dialog was not the active window
    // (see WorkNotice).
    virtual void notifyWipeOutcome(ShredResult result, const std::vector<std::string>& notes) = 0;
    // How the wipe ended, with what it could not reach or left alone and
    // where names may stay in the journal, one note each.
    virtual void showWipeOutcome(ShredResult result, const std::vector<std::string>& notes) = 0;
    // «Сохранить отчёт…»: on once a wipe has left a report to save.
    virtual void setSaveReportEnabled(bool enabled) = 0;
};

class FreeSpacePresenter {
public:
    // `shredder` does the wipes; it and `view` must outlive the presenter.
    // `clock` times the wipes (empty: the steady clock).
    FreeSpacePresenter(FreeSpaceView& view, TShredder& shredder, WorkClock clock = {});

    // Offers the volumes of `mounted` (see volumesToOffer) and selects the
    // one mounted at `currentRoot`, the volume of the folder the program
    // was started in.
    void offer(const std::vector<MountedVolume>& mounted, const std::string& home,
               const std::string& homeRoot, const std::string& currentRoot);
    // Wipes the free space of the file system holding `folder`: one wipe at
    // a time, the button off while it runs.
    void wipe(const std::string& folder);
    // The dialog would close (Escape, the close button): during a wipe that
    // cancels the wipe instead, and the dialog stays to say how it ended.
    bool closeRequested();
    bool wiping() const { return wiping_; }
    // Saves the report of the last wipe where the user chooses.
    void saveReportClicked();
    // The JSON report of the last wipe, none before the first.
    const std::optional<std::string>& lastReport() const { return report_; }

private:
    FreeSpaceView& view_;
    TShredder& shredder_;
    WorkNotice notice_;
    bool wiping_ = false;
    bool cancelRequested_ = false;
    std::optional<std::string> report_;
};

}  // namespace nirvok
