// The free-space dialog's logic, driven through a fake dialog.
#include "front/FreeSpacePresenter.h"

#include <sys/mount.h>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

TEST(volumesToOffer, TheVolumesAUserWouldRecogniseWhereTheyCanBeWiped) {
    using K = Volume::Kind;
    const std::vector<MountedVolume> mounted = {
        {"/", "", "ext4", true, false},
        {"/proc", "", "proc", true, false},
        {"/home", "home", "ext4", true, false},
        {"/media/u/STICK", "STICK", "vfat", true, true},
        {"/run/media/u/CD", "CD", "iso9660", true, false},
        {"/mnt/share", "/mnt/share", "nfs4", true, true},
        {"/mnt/sshfs", "", "fuse.sshfs", true, true},
        {"/mnt/gone", "", "ext4", false, true},
        {"/media", "", "ext4", true, true},  // the folder itself holds no one's volume
    };
    const struct {
        std::string label, folder, root;
        K kind;
    } expected[] = {
        {"/", "/", "/", K::fixed},
        {"home (/home)", "/home/u", "/home", K::fixed},  // not writable: the user's own folder on it
        {"STICK (/media/u/STICK)", "/media/u/STICK", "/media/u/STICK", K::removable},
        {"CD (/run/media/u/CD)", "/run/media/u/CD", "/run/media/u/CD", K::optical},
        {"/mnt/share", "/mnt/share", "/mnt/share", K::network},
        {"/mnt/sshfs", "/mnt/sshfs", "/mnt/sshfs", K::network},
    };
    const std::vector<Volume> offered = volumesToOffer(mounted, "/home/u", "/home");
    ASSERT_EQ(offered.size(), std::size(expected));
    for (std::size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(offered[i].label, expected[i].label);
        EXPECT_EQ(offered[i].folder, expected[i].folder);
        EXPECT_EQ(offered[i].rootPath, expected[i].root);
        EXPECT_EQ(offered[i].kind, expected[i].kind) << offered[i].label;
    }
}

struct FakeDialog : FreeSpaceView {
    std::vector<std::pair<std::string, bool>> volumes;
    std::vector<bool> enabled;
    std::vector<std::pair<ShredResult, std::vector<std::string>>> outcomes;
    std::function<void()> atStart;
    bool active = true;
    // The notifications, each with how many outcomes had been shown before it.
    std::vector<std::pair<std::pair<ShredResult, std::vector<std::string>>, std::size_t>> notified;
    void addVolume(const Volume& volume, bool select) override { volumes.emplace_back(volume.folder, select); }
    void setWipeEnabled(bool on) override { enabled.push_back(on); }
    void workStarted() override {
        if (atStart) {
            atStart();
        }
    }
    bool isActive() override { return active; }
    void notifyWipeOutcome(ShredResult result, const std::vector<std::string>& notes) override {
        notified.push_back({{result, notes}, outcomes.size()});
    }
    void showWipeOutcome(ShredResult result, const std::vector<std::string>& notes) override {
        outcomes.emplace_back(result, notes);
    }
    bool saveReportEnabled = false;
    std::optional<ReportTarget> reportTarget;
    std::vector<std::string> certificates;  // the reports drawn
    std::vector<std::string> errors;
    void setSaveReportEnabled(bool on) override { saveReportEnabled = on; }
    std::optional<ReportTarget> askReportFile() override { return reportTarget; }
    std::string writeCertificate(const std::string&, const std::string& report) override {
        certificates.push_back(report);
        return {};
    }
    void showErrorText(const std::string& text) override { errors.push_back(text); }
};

TEST(wipeMessage, EachNoteIsAParagraphBelowTheHeadline) {
    EXPECT_EQ(wipeMessage("Done.", {}), "Done.");
    EXPECT_EQ(wipeMessage("Done.", {"First.", "Second."}), "Done.\n\nFirst.\n\nSecond.");
}

TEST(FreeSpacePresenter, TheVolumeOfTheCurrentFolderIsSelected) {
    FakeDialog dialog;
    TShredder shredder;
    FreeSpacePresenter presenter(dialog, shredder);
    presenter.offer({{"/", "", "ext4", true, true}, {"/home", "", "ext4", true, true}}, "/home/u", "/home",
                    "/home");
    EXPECT_EQ(dialog.volumes, (std::vector<std::pair<std::string, bool>>{{"/", false}, {"/home", true}}));
}

TEST(FreeSpacePresenter, AWipeSaysHowItEndedWithTheSameNotesAsTheCommandLine) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 12 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    FakeDialog dialog;
    TShredder shredder;
    FreeSpacePresenter presenter(dialog, shredder);

    // Nothing to save before a wipe.
    const test::TempDir dir;
    dialog.reportTarget = ReportTarget{dir / "early.json", ReportFormat::json};
    presenter.saveReportClicked();
    EXPECT_FALSE(dialog.saveReportEnabled);
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "early.json"));

    // A folder of the user's that only looks like a wipe's is left, and said.
    test::makeDir(mnt.mountPoint() + "/~QRWfree5.tmp");
    presenter.wipe(mnt.mountPoint());

    // The wipe's report: saved as JSON, telling the volume wiped and the
    // folder left, or handed to the window for the certificate.
    EXPECT_TRUE(dialog.saveReportEnabled);
    dialog.reportTarget = ReportTarget{dir / "wipe.json", ReportFormat::json};
    presenter.saveReportClicked();
    const std::vector<std::uint8_t> bytes = test::readFile(dir / "wipe.json");
    const std::string json(bytes.begin(), bytes.end());
    EXPECT_NE(json.find("\"free_space\""), std::string::npos);
    EXPECT_NE(json.find("\"volume\": \"" + mnt.mountPoint() + "\""), std::string::npos);
    EXPECT_NE(json.find("~QRWfree5.tmp"), std::string::npos);
    dialog.reportTarget = ReportTarget{dir / "wipe.pdf", ReportFormat::pdf};
    presenter.saveReportClicked();
    EXPECT_EQ(dialog.certificates, std::vector<std::string>{json});
    EXPECT_EQ(dialog.errors, std::vector<std::string>{});
    ASSERT_EQ(dialog.outcomes.size(), 1u);
    EXPECT_EQ(dialog.outcomes[0].first, ShredResult::success);
    EXPECT_EQ(dialog.outcomes[0].second,
              std::vector<std::string>{"Папка " + mnt.mountPoint() +
                                       "/~QRWfree5.tmp оставлена нетронутой: её создала не очистка этой программы."});
    EXPECT_EQ(dialog.enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"~QRWfree5.tmp"});

    // Closing during the wipe cancels the wipe, not the dialog.
    dialog.atStart = [&] {
        EXPECT_TRUE(presenter.wiping());
        EXPECT_FALSE(presenter.closeRequested());
    };
    presenter.wipe(mnt.mountPoint());
    EXPECT_EQ(dialog.outcomes.back().first, ShredResult::cancelled);
    EXPECT_FALSE(presenter.wiping());
    EXPECT_TRUE(presenter.closeRequested());
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"~QRWfree5.tmp"});

    dialog.atStart = nullptr;
    ASSERT_EQ(::mount(nullptr, mnt.mountPoint().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    presenter.wipe(mnt.mountPoint());
    EXPECT_EQ(dialog.outcomes.back().first, ShredResult::failure);
}

// A wipe that took ten seconds or more and ended while the user looked at
// another window is told to the desktop, before the dialog shows how it
// ended.
TEST(FreeSpacePresenter, ALongWipeThatEndsUnseenIsToldToTheDesktop) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 4 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    FakeDialog dialog;
    TShredder shredder;
    std::chrono::steady_clock::time_point now;
    FreeSpacePresenter presenter(dialog, shredder, [&now] { return now; });
    test::makeDir(mnt.mountPoint() + "/~QRWfree5.tmp");  // a note to tell
    dialog.active = false;
    dialog.atStart = [&now] { now += std::chrono::seconds(10); };
    presenter.wipe(mnt.mountPoint());
    ASSERT_EQ(dialog.notified.size(), 1u);
    ASSERT_EQ(dialog.outcomes.size(), 1u);
    EXPECT_EQ(dialog.notified[0].first, dialog.outcomes[0]);
    EXPECT_EQ(dialog.notified[0].second, 0u);  // before the outcome is shown

    dialog.active = true;  // the user watched it end
    presenter.wipe(mnt.mountPoint());
    dialog.active = false;
    dialog.atStart = [&now] { now += std::chrono::milliseconds(9'999); };
    presenter.wipe(mnt.mountPoint());
    EXPECT_EQ(dialog.outcomes.size(), 3u);
    EXPECT_EQ(dialog.notified.size(), 1u);
}

}  // namespace
}  // namespace nirvok
