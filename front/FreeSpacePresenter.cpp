#include "front/FreeSpacePresenter.h"

#include <utility>

#include "front/Reach.h"
#include "front/RunOutcome.h"
#include "front/RunReport.h"

namespace nirvok {

namespace {

Volume::Kind kindOf(const MountedVolume& m) {
    const std::string& type = m.fileSystemType;
    if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type.starts_with("fuse.sshfs")) {
        return Volume::Kind::network;
    }
    if (type == "iso9660" || type == "udf") {
        return Volume::Kind::optical;
    }
    if (m.rootPath.starts_with("/media/") || m.rootPath.starts_with("/run/media/")) {
        return Volume::Kind::removable;
    }
    return Volume::Kind::fixed;
}

}  // namespace

std::vector<Volume> volumesToOffer(const std::vector<MountedVolume>& mounted, const std::string& home,
                                   const std::string& homeRoot) {
    std::vector<Volume> out;
    for (const MountedVolume& m : mounted) {
        const std::string& root = m.rootPath;
        const bool shown = root == "/" || root.starts_with("/home") || root.starts_with("/media/") ||
                           root.starts_with("/run/media/") || root.starts_with("/mnt/");
        if (!m.ready || !shown) {
            continue;
        }
        Volume v;
        v.rootPath = root;
        v.kind = kindOf(m);
        v.label = (m.name.empty() || m.name == root) ? root : m.name + " (" + root + ")";
        v.folder = root;
        if (!m.writable && homeRoot == root) {
            v.folder = home;  // where an ordinary user can make the wipe's folder
        }
        out.push_back(v);
    }
    return out;
}

FreeSpacePresenter::FreeSpacePresenter(FreeSpaceView& view, TShredder& shredder, WorkClock clock)
    : view_(view), shredder_(shredder), notice_(std::move(clock)) {
    shredder_.IntSegmentLength = 1048576;
    shredder_.OnCheckForUserCancel = [this](TShredder&, bool& userCancelled) {
        userCancelled = userCancelled || cancelRequested_;
    };
}

void FreeSpacePresenter::offer(const std::vector<MountedVolume>& mounted, const std::string& home,
                               const std::string& homeRoot, const std::string& currentRoot) {
    for (const Volume& v : volumesToOffer(mounted, home, homeRoot)) {
        view_.addVolume(v, v.rootPath == currentRoot);
    }
}

std::string wipeMessage(std::string headline, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) {
        headline += "\n\n" + note;
    }
    return headline;
}

void FreeSpacePresenter::wipe(const std::string& folder) {
    // One wipe at a time: the button stays off while this one runs, and
    // comes back however it ends, once its outcome has been said.
    struct Wiping {
        FreeSpacePresenter& p;
        explicit Wiping(FreeSpacePresenter& presenter) : p(presenter) {
            p.view_.setWipeEnabled(false);
            p.wiping_ = true;
            p.cancelRequested_ = false;
        }
        ~Wiping() {
            p.wiping_ = false;
            p.view_.setWipeEnabled(true);
        }
        Wiping(const Wiping&) = delete;
        Wiping& operator=(const Wiping&) = delete;
    };
    const Wiping wiping(*this);
    notice_.started();
    view_.workStarted();
    const Language language = currentLanguage().value_or(Language::russian);
    RunReport report(RunFacts{"nirvok", {"nirvok"}, shredder_.IntMethod, shredder_.PassCount(), false}, language,
                     shredder_.os());
    report.beginFreeSpace(folder, checkReach(folder));
    FreeSpaceOutcome wipe = wipeFreeSpace(shredder_, folder, language);
    report.endFreeSpace(wipe);
    for (const std::string& note : wipe.journalNotes) {
        report.addNote("journal-not-scrubbed", note);
    }
    report_ = report.json();
    view_.setSaveReportEnabled(true);
    // What the wipe could not reach, or left alone, is said with the result;
    // then where the fill files' names may stay in the journal.
    std::vector<std::string> notes = std::move(wipe.outcome.notes);
    notes.insert(notes.end(), wipe.journalNotes.begin(), wipe.journalNotes.end());
    if (notice_.due([this] { return view_.isActive(); })) {
        view_.notifyWipeOutcome(wipe.outcome.result, notes);
    }
    view_.showWipeOutcome(wipe.outcome.result, notes);
}

void FreeSpacePresenter::saveReportClicked() {
    if (wiping_ || !report_) {
        return;
    }
    saveReportAsked(shredder_.os(), view_, *report_);
}

bool FreeSpacePresenter::closeRequested() {
    if (wiping_) {
        cancelRequested_ = true;
        return false;
    }
    return true;
}

}  // namespace nirvok
